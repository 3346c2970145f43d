#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/sdl/changed_rows.h"
#include "platform/sdl/picture_painter.h"
#include "platform/sdl/sharp_taps.h"

namespace veldorin::platform {
namespace {

TEST(SharpTaps, WholeMultiplesRepeatEachScreenPixelUnblended) {
  for (const int factor : {1, 2, 3, 4, 6}) {
    const auto taps = sharp_axis_taps(320 * factor, 320);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(320 * factor));
    EXPECT_EQ(whole_factor(320 * factor, 320), factor);
    for (int i = 0; i < 320 * factor; ++i) {
      EXPECT_EQ(taps[static_cast<std::size_t>(i)].first, i / factor) << factor << " at " << i;
      EXPECT_EQ(taps[static_cast<std::size_t>(i)].second_weight, 0) << factor << " at " << i;
    }
  }
  EXPECT_EQ(whole_factor(720, 200), 0);
  EXPECT_EQ(whole_factor(0, 200), 0);
}

// At any length: screen pixels in order, none lost, each boundary between two of them blurred
// over one output pixel at most, and the pixels between boundaries shown unblended.
TEST(SharpTaps, EveryLengthKeepsEveryScreenPixelAndBlursEachEdgeOnceAtMost) {
  for (const int screen : {200, 320}) {
    for (int length = screen; length <= 2200; length += 7) {
      const auto taps = sharp_axis_taps(length, screen);
      ASSERT_EQ(taps.size(), static_cast<std::size_t>(length));
      std::vector<int> shown(static_cast<std::size_t>(screen), 0);
      std::vector<int> blurred(static_cast<std::size_t>(screen), 0);
      int last = 0;
      for (const AxisTap& t : taps) {
        ASSERT_GE(t.first, last) << length;
        ASSERT_LT(t.second_weight, TAP_WEIGHT_ONE) << length;
        if (t.second_weight == 0) {
          ++shown[static_cast<std::size_t>(t.first)];
        } else {
          ASSERT_EQ(t.second, t.first + 1) << length;
          ++blurred[static_cast<std::size_t>(t.first)];
        }
        last = t.first;
      }
      EXPECT_EQ(taps.front().first, 0) << length;
      EXPECT_EQ(taps.back().second_weight == 0 ? taps.back().first : taps.back().second, screen - 1)
          << length;
      for (int s = 0; s < screen; ++s) {
        EXPECT_GE(shown[static_cast<std::size_t>(s)], length / screen - 1) << length << " " << s;
        EXPECT_LE(blurred[static_cast<std::size_t>(s)], 1) << length << " " << s;
      }
    }
  }
}

// A screen whose row y holds colour index y (and column 0 index 255), with greys for colours.
struct Fixture {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(320 * 200);
  ColourRegisterValues registers{};
  Fixture() {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x)
        pixels[static_cast<std::size_t>(y * 320 + x)] = x == 0 ? 255 : static_cast<std::uint8_t>(y);
    }
    for (std::size_t i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(i % 64);
      registers[i] = {v, v, v};
    }
  }
};

TEST(ChangedRows, FindsTheRowsWhosePixelsOrColoursChanged) {
  Fixture f;
  ChangedRows rows;
  EXPECT_TRUE(rows.take(f.pixels.data(), f.registers).all()) << "the first frame is drawn whole";
  EXPECT_TRUE(rows.take(f.pixels.data(), f.registers).none());

  f.pixels[7 * 320 + 100] = 3;  // row 7 now also uses colour 3
  ScreenRows changed = rows.take(f.pixels.data(), f.registers);
  EXPECT_EQ(changed.count(), 1u);
  EXPECT_TRUE(changed.test(7));

  f.registers[3] = {1, 2, 3};  // colour 3: row 3, and row 7 since the change above
  changed = rows.take(f.pixels.data(), f.registers);
  EXPECT_EQ(changed.count(), 2u);
  EXPECT_TRUE(changed.test(3) && changed.test(7));

  f.registers[255] = {63, 0, 0};  // column 0 of every row
  EXPECT_TRUE(rows.take(f.pixels.data(), f.registers).all());

  f.registers[220] = {9, 9, 9};  // a colour no pixel holds
  EXPECT_TRUE(rows.take(f.pixels.data(), f.registers).none());

  // Row 7 gives colour 3 up again: a later change of colour 3 is row 3's alone.
  f.pixels[7 * 320 + 100] = 7;
  rows.take(f.pixels.data(), f.registers);
  f.registers[3] = {4, 5, 6};
  changed = rows.take(f.pixels.data(), f.registers);
  EXPECT_EQ(changed.count(), 1u);
  EXPECT_TRUE(changed.test(3));

  rows.forget();
  EXPECT_TRUE(rows.take(f.pixels.data(), f.registers).all());
}

TEST(PicturePainter, ColoursGoWhereTheFormatPutsThem) {
  ColourRegisterValues registers{};
  registers[1] = {63, 0, 32};  // 255, 0, 130 in 8 bits
  const PixelColours xrgb = colours_in(registers, {16, 8, 0, 0});
  EXPECT_EQ(xrgb[1], 0x00FF0082u);
  EXPECT_EQ(xrgb[0], 0x00000000u);
  const PixelColours abgr = colours_in(registers, {0, 8, 16, 0xFF000000u});
  EXPECT_EQ(abgr[1], 0xFF8200FFu);
  EXPECT_EQ(abgr[0], 0xFF000000u);
}

// Draws the fixture into a buffer at the given picture size, with room for bars around it.
struct Target {
  int width, height, pitch_pixels;
  std::vector<std::uint32_t> memory;
  Target(int w, int h)
      : width(w),
        height(h),
        pitch_pixels(w + 5),
        memory(static_cast<std::size_t>((w + 5) * h), 0xDEADBEEFu) {}
  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(memory.data()); }
  std::uint32_t at(int x, int y) const {
    return memory[static_cast<std::size_t>(y * pitch_pixels + x)];
  }
};

TEST(PicturePainter, EachPixelShowsItsScreenPixelAndBlendsOnlyAtEdges) {
  Fixture f;
  const PixelColours colours = colours_in(f.registers, {16, 8, 0, 0});
  for (const auto& [w, h] : {std::pair{960, 720}, std::pair{667, 500}, std::pair{1440, 1080}}) {
    PicturePainter painter;
    painter.lay_out(w, h);
    Target t(w, h);
    ScreenRows all;
    all.set();
    const auto spans = painter.paint(f.pixels.data(), colours, all, t.bytes(), t.pitch_pixels * 4);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].first, 0);
    EXPECT_EQ(spans[0].count, h);
    const auto rows = sharp_axis_taps(h, 200);
    const auto columns = sharp_axis_taps(w, 320);
    for (int y = 0; y < h; ++y) {
      const AxisTap& r = rows[static_cast<std::size_t>(y)];
      EXPECT_EQ(t.at(w, y), 0xDEADBEEFu) << "beyond the picture, at row " << y;
      for (int x = 0; x < w; ++x) {
        const AxisTap& c = columns[static_cast<std::size_t>(x)];
        if (c.second_weight != 0 || c.first == 0) continue;  // columns of one colour index
        const std::uint32_t upper = colours[static_cast<std::size_t>(r.first)];
        const std::uint32_t lower = colours[static_cast<std::size_t>(r.second)];
        const std::uint32_t got = t.at(x, y);
        if (r.second_weight == 0) {
          ASSERT_EQ(got, upper) << w << "x" << h << " at " << x << "," << y;
        } else {
          // Grey between the two rows' greys, nearer the one that weighs more.
          const int a = static_cast<int>(upper & 0xFF), b = static_cast<int>(lower & 0xFF);
          const int g = static_cast<int>(got & 0xFF);
          ASSERT_EQ(got, 0x010101u * static_cast<std::uint32_t>(g)) << x << "," << y;
          const int expected = (a * (256 - r.second_weight) + b * r.second_weight) >> 8;
          ASSERT_NEAR(g, expected, 1) << w << "x" << h << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(PicturePainter, DrawsOnlyThePictureRowsOfChangedScreenRows) {
  Fixture f;
  const PixelColours colours = colours_in(f.registers, {16, 8, 0, 0});
  PicturePainter painter;
  painter.lay_out(960, 720);
  Target t(960, 720);
  ScreenRows some;
  some.set(0);
  some.set(100);
  some.set(101);
  const auto spans = painter.paint(f.pixels.data(), colours, some, t.bytes(), t.pitch_pixels * 4);
  const auto rows = sharp_axis_taps(720, 200);
  std::vector<bool> drawn(720, false);
  for (const RowSpan& s : spans) {
    for (int y = s.first; y < s.first + s.count; ++y) drawn[static_cast<std::size_t>(y)] = true;
  }
  ASSERT_EQ(spans.size(), 2u) << "row 0, and rows 100 and 101 together";
  for (int y = 0; y < 720; ++y) {
    const AxisTap& r = rows[static_cast<std::size_t>(y)];
    const bool wanted = some.test(static_cast<std::size_t>(r.first)) ||
                        some.test(static_cast<std::size_t>(r.second));
    EXPECT_EQ(drawn[static_cast<std::size_t>(y)], wanted) << y;
    EXPECT_EQ(t.at(500, y) != 0xDEADBEEFu, wanted) << y;
  }
}

}  // namespace
}  // namespace veldorin::platform
