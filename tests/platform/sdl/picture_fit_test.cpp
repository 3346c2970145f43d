/*
 * Checks how the picture is sized: the first window for a desktop, the 4:3 rectangle inside an
 * output, and the whole factors that scale a 320 by 200 source. Tables pin chosen sizes, and a
 * sweep over many outputs checks the rules that the rectangle keeps at sizes the tables do not
 * name.
 */
#include "platform/sdl/picture_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace veldorin::platform {
namespace {

TEST(PictureFit, NewWindowIsTheLargestComfortableMultiple) {
  struct Case {
    PixelSize desktop, window;
  };
  // Windows are multiples of 320x240 with room left over: 1920x1050 could hold 1280x960 but gets
  // 960x720. A desktop of 300x200 still gets 320x240, the smallest size.
  for (const auto& c : {Case{{1280, 1024}, {960, 720}}, Case{{1920, 1050}, {960, 720}},
                        Case{{2560, 1400}, {1280, 960}}, Case{{3840, 2120}, {2240, 1680}},
                        Case{{1366, 728}, {640, 480}}, Case{{800, 600}, {640, 480}},
                        Case{{640, 480}, {320, 240}}, Case{{300, 200}, {320, 240}}}) {
    const PixelSize w = initial_window_size(c.desktop);
    EXPECT_EQ(w.width, c.window.width) << c.desktop.width << "x" << c.desktop.height;
    EXPECT_EQ(w.height, c.window.height) << c.desktop.width << "x" << c.desktop.height;
  }
}

TEST(PictureFit, PictureIsFourToThreeCentredWithBars) {
  struct Case {
    PixelSize output;
    PixelRect rect;
  };
  // For 1000x500 the width is 500 * 4 / 3, rounded to 667, and the left bar is 333 / 2, cut to
  // 166.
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
  for (int w = 1; w <= 2600; w += 37) {
    for (int h = 1; h <= 2600; h += 41) {
      const PixelRect r = picture_rect({w, h});
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.width, w);
      ASSERT_LE(r.y + r.height, h);
      // One side fills the output; the bars on the other are equal within a pixel.
      ASSERT_TRUE(r.width == w || r.height == h) << w << "x" << h;
      // An odd remainder cannot be halved, so one bar may be a pixel wider.
      ASSERT_LE(std::abs((w - r.width) - 2 * r.x), 1);
      ASSERT_LE(std::abs((h - r.height) - 2 * r.y), 1);
      if (r.width > 3 && r.height > 3) {
        // Within a pixel of 4:3 in whichever direction was rounded.
        ASSERT_LE(std::abs(3 * r.width - 4 * r.height), 4) << w << "x" << h;
      }
    }
  }
  // An output without width gives an empty picture.
  EXPECT_EQ(picture_rect({0, 100}).width, 0);
}

TEST(PictureFit, WholeFactorsReachAtLeastThePictureSize) {
  struct Case {
    PixelSize picture, factors;
  };
  for (const auto& c :
       {Case{{960, 720}, {3, 4}}, Case{{640, 480}, {2, 3}}, Case{{320, 240}, {1, 2}},
        Case{{1600, 1200}, {5, 6}}, Case{{100, 75}, {1, 1}}}) {
    // Each factor rounds up: 960 / 320 is 3, and 720 / 200 = 3.6 becomes 4.
    const PixelSize f = whole_scale_factors(c.picture, 320, 200);
    EXPECT_EQ(f.width, c.factors.width) << c.picture.width;
    EXPECT_EQ(f.height, c.factors.height) << c.picture.width;
  }
}

}  // namespace
}  // namespace veldorin::platform
