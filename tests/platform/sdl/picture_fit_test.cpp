/*
 * Checks the arithmetic that places a 320 x 200 screen, shown as a 4:3 picture, in a window or
 * output. Some tests hold tables of worked sizes; the others sweep a grid of outputs and check
 * rules that hold whatever the size. The sizes and factors come from plain calls that need no
 * window, so the tests run in any order. Passing true to the window and rectangle functions asks
 * for pictures that are whole multiples of the screen.
 */
#include "platform/sdl/picture_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace veldorin::platform {
namespace {

// Windows are multiples of 320 x 240 that leave room on the desktop: 1280 x 1024 could hold 1280 x
// 960, yet three times is expected. One multiple is the least, even where it overhangs, as on 300
// x 200.
TEST(PictureFit, NewWindowIsTheLargestComfortableMultiple) {
  struct Case {
    PixelSize desktop, window;
  };
  for (const auto& c : {Case{{1280, 1024}, {960, 720}}, Case{{1920, 1050}, {960, 720}},
                        Case{{2560, 1400}, {1280, 960}}, Case{{3840, 2120}, {2240, 1680}},
                        Case{{1366, 728}, {640, 480}}, Case{{800, 600}, {640, 480}},
                        Case{{640, 480}, {320, 240}}, Case{{300, 200}, {320, 240}}}) {
    const PixelSize w = initial_window_size(c.desktop);
    EXPECT_EQ(w.width, c.window.width) << c.desktop.width << "x" << c.desktop.height;
    EXPECT_EQ(w.height, c.window.height) << c.desktop.width << "x" << c.desktop.height;
  }
}

// The tighter side sets the size and the other is rounded: in 1000 x 500 the width is 500 * 4 / 3,
// so 667. The 333 columns left over cannot be halved, so x rounds down to 166 and the right bar is
// a pixel wider.
TEST(PictureFit, PictureIsFourToThreeCentredWithBars) {
  struct Case {
    PixelSize output;
    PixelRect rect;
  };
  for (const auto& c :
       {Case{{960, 720}, {0, 0, 960, 720}}, Case{{1000, 500}, {166, 0, 667, 500}},
        Case{{500, 700}, {0, 162, 500, 375}}, Case{{1920, 1080}, {240, 0, 1440, 1080}},
        Case{{321, 240}, {0, 0, 320, 240}}}) {
    const PixelRect r = picture_rect(c.output);
    EXPECT_EQ(r.x, c.rect.x) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(r.y, c.rect.y) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(r.width, c.rect.width) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(r.height, c.rect.height) << c.output.width << "x" << c.output.height;
  }
}

TEST(PictureFit, EveryOutputGetsAPictureWithinAPixelOfFourToThree) {
  // Both steps are odd, so even and odd sizes alternate and leftovers that do not halve come up
  // too.
  for (int w = 1; w <= 2600; w += 37) {
    for (int h = 1; h <= 2600; h += 41) {
      const PixelRect r = picture_rect({w, h});
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.width, w);
      ASSERT_LE(r.y + r.height, h);
      // One side fills the output; the bars on the other are equal within a pixel.
      ASSERT_TRUE(r.width == w || r.height == h) << w << "x" << h;
      ASSERT_LE(std::abs((w - r.width) - 2 * r.x), 1);
      ASSERT_LE(std::abs((h - r.height) - 2 * r.y), 1);
      // A rounded height can be off by enough to shift 4 * height by up to 4, hence the bound;
      // pictures of three pixels or less are left out.
      if (r.width > 3 && r.height > 3) {
        // Within a pixel of 4:3 in whichever direction was rounded.
        ASSERT_LE(std::abs(3 * r.width - 4 * r.height), 4) << w << "x" << h;
      }
    }
  }
  // The sweep starts at 1, so an output with no width is tried here.
  EXPECT_EQ(picture_rect({0, 100}).width, 0);
}

// Each side rounds up on its own: a height of 720 is 3.6 screens of 200 rows, so 4, while the
// width of 960 is exactly 3.
TEST(PictureFit, WholeFactorsReachAtLeastThePictureSize) {
  struct Case {
    PixelSize picture, factors;
  };
  for (const auto& c :
       {Case{{960, 720}, {3, 4}}, Case{{640, 480}, {2, 3}}, Case{{320, 240}, {1, 2}},
        Case{{1600, 1200}, {5, 6}}, Case{{100, 75}, {1, 1}}}) {
    const PixelSize f = whole_scale_factors(c.picture, 320, 200);
    EXPECT_EQ(f.width, c.factors.width) << c.picture.width;
    EXPECT_EQ(f.height, c.factors.height) << c.picture.width;
  }
}

// A height factor of 1.2 times the width factor gives exactly 4:3. Size counts as well as shape:
// 2560 x 1440 has room for the exact 5 x 6, but the larger 6 x 7 is expected.
TEST(PictureFit, WholeNumberFactorsKeepThePixelShapeNearest) {
  struct Case {
    PixelSize output, factors;
  };
  for (const auto& c : {
           Case{{1920, 1080}, {4, 5}},  // 1280 x 1000, 12.5 rows short of 4:3 in 100
           Case{{1920, 1200}, {5, 6}},  // exactly 4:3
           Case{{2560, 1440}, {6, 7}},
           Case{{3840, 2160}, {8, 10}},
           Case{{1280, 1024}, {4, 5}},
           Case{{1366, 768}, {3, 3}},  // 1.0 is nearer 1.2 than 1.5 is
           Case{{960, 720}, {3, 3}},
           Case{{960, 1080}, {3, 4}},  // too narrow for 4 x 5: the next height that fits
           Case{{640, 1000}, {2, 2}},
           Case{{1000, 500}, {2, 2}},
           Case{{320, 200}, {1, 1}},
           Case{{319, 200}, {0, 0}},  // not even the screen fits
           Case{{320, 199}, {0, 0}},
       }) {
    const PixelSize f = whole_number_factors(c.output);
    EXPECT_EQ(f.width, c.factors.width) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(f.height, c.factors.height) << c.output.width << "x" << c.output.height;
  }
}

TEST(PictureFit, WholeNumberPictureIsCentredWithinTheOutput) {
  for (int w = 1; w <= 2600; w += 37) {
    for (int h = 1; h <= 2600; h += 41) {
      const PixelRect r = picture_rect({w, h}, true);
      const PixelSize f = whole_number_factors({w, h});
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.width, w);
      ASSERT_LE(r.y + r.height, h);
      ASSERT_LE(std::abs((w - r.width) - 2 * r.x), 1);
      ASSERT_LE(std::abs((h - r.height) - 2 * r.y), 1);
      if (f.width == 0) {
        // Smaller than the screen: the 4:3 picture all the same, never nothing.
        const PixelRect fitted = picture_rect({w, h});
        ASSERT_EQ(r.width, fitted.width) << w << "x" << h;
        ASSERT_EQ(r.height, fitted.height) << w << "x" << h;
        // The checks below multiply by the factors, and zeros would demand an empty picture.
        continue;
      }
      ASSERT_EQ(r.width, 320 * f.width) << w << "x" << h;
      ASSERT_EQ(r.height, 200 * f.height) << w << "x" << h;
      // Never taller than one row a pixel more than it is wide, nor wider than it is tall: the
      // shape stays within a factor of 1.2 either way, and exact pairs are found where they fit.
      ASSERT_LE(f.height, f.width + 1 + f.width / 3) << w << "x" << h;
      ASSERT_GE(f.height, f.width) << w << "x" << h;
    }
  }
}

// Widths match the ordinary windows for the same desktops, but heights are multiples of 200: 960 x
// 720 becomes 960 x 800, which is 3 x 4. The smallest window stays 320 x 240.
TEST(PictureFit, WholeNumberWindowOpensAtItsPictureSize) {
  struct Case {
    PixelSize desktop, window;
  };
  for (const auto& c : {Case{{1280, 1024}, {960, 800}}, Case{{1920, 1050}, {960, 800}},
                        Case{{2560, 1400}, {1280, 1000}}, Case{{800, 600}, {640, 400}},
                        Case{{300, 200}, {320, 240}}}) {
    const PixelSize w = initial_window_size(c.desktop, true);
    EXPECT_EQ(w.width, c.window.width) << c.desktop.width << "x" << c.desktop.height;
    EXPECT_EQ(w.height, c.window.height) << c.desktop.width << "x" << c.desktop.height;
  }
}

}  // namespace
}  // namespace veldorin::platform
