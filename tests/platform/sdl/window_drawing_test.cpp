/*
 * Checks the chain that turns a 320x200 screen of colour indexes into a scaled picture of 32-bit
 * pixels. sharp_axis_taps gives, for each output pixel of one axis, the screen pixel or blended
 * pair it shows; ChangedRows tells which screen rows differ from the frame before; colours_in
 * packs the colour registers for a pixel format; and PicturePainter draws the output rows that the
 * changed screen rows touch. The tap tests come first because the painter tests take their
 * expected values from the same taps. Painted buffers start out filled with a marker, so that a
 * pixel wrongly written shows up as surely as one wrongly left out.
 */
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
  // At factor 3, output pixels 0 to 2 must all give screen pixel 0 and 3 to 5 screen pixel 1, each
  // with weight 0.
  for (const int factor : {1, 2, 3, 4, 6}) {
    const auto taps = sharp_axis_taps(320 * factor, 320);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(320 * factor));
    EXPECT_EQ(whole_factor(320 * factor, 320), factor);
    for (int i = 0; i < 320 * factor; ++i) {
      EXPECT_EQ(taps[static_cast<std::size_t>(i)].first, i / factor) << factor << " at " << i;
      EXPECT_EQ(taps[static_cast<std::size_t>(i)].second_weight, 0) << factor << " at " << i;
    }
  }
  // A factor of 0 means that there is no whole one: 720 / 200 is 3.6, and an empty length has none
  // either.
  EXPECT_EQ(whole_factor(720, 200), 0);
  EXPECT_EQ(whole_factor(0, 200), 0);
}

// At any length: screen pixels in order, none lost, each boundary between two of them blurred
// over one output pixel at most, and the pixels between boundaries shown unblended.
TEST(SharpTaps, EveryLengthKeepsEveryScreenPixelAndBlursEachEdgeOnceAtMost) {
  for (const int screen : {200, 320}) {
    // Steps of 7 run through lengths with many different remainders against the screen size, so
    // the edges between screen pixels fall at varied places within an output pixel.
    for (int length = screen; length <= 2200; length += 7) {
      const auto taps = sharp_axis_taps(length, screen);
      ASSERT_EQ(taps.size(), static_cast<std::size_t>(length));
      std::vector<int> shown(static_cast<std::size_t>(screen), 0);
      std::vector<int> blurred(static_cast<std::size_t>(screen), 0);
      int last = 0;
      for (const AxisTap& t : taps) {
        ASSERT_GE(t.first, last) << length;
        // A full weight would show the second pixel alone, which has to be expressed as that pixel
        // being first with weight 0; otherwise the counts below would take it for a blur.
        ASSERT_LT(t.second_weight, TAP_WEIGHT_ONE) << length;
        if (t.second_weight == 0) {
          ++shown[static_cast<std::size_t>(t.first)];
        } else {
          ASSERT_EQ(t.second, t.first + 1) << length;
          // Counted under the left pixel of the pair, so blurred[s] stands for the edge between s
          // and s + 1.
          ++blurred[static_cast<std::size_t>(t.first)];
        }
        last = t.first;
      }
      EXPECT_EQ(taps.front().first, 0) << length;
      // The last screen pixel may appear as the second half of a closing blend, so the end of the
      // axis is read from whichever of the two is the last one shown.
      EXPECT_EQ(taps.back().second_weight == 0 ? taps.back().first : taps.back().second, screen - 1)
          << length;
      for (int s = 0; s < screen; ++s) {
        // One output pixel may be lost to the blurred edges: length 500 over 200 rows gives 2
        // whole pixels each, of which at least 1 must stay unblended. Below twice the screen size
        // the bound is 0, and a pixel may appear in blends only.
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
      // Because the index equals the row number, a test can name the row a colour came from.
      // Indexes 200 to 254 occur nowhere, which leaves colours that can change without touching
      // the picture.
      for (int x = 0; x < 320; ++x)
        pixels[static_cast<std::size_t>(y * 320 + x)] = x == 0 ? 255 : static_cast<std::uint8_t>(y);
    }
    for (std::size_t i = 0; i < 256; ++i) {
      // Registers hold 6-bit levels, 0 to 63, so the greys start over every 64 indexes: row 63 is
      // the brightest and row 64 is black.
      const auto v = static_cast<std::uint8_t>(i % 64);
      registers[i] = {v, v, v};
    }
  }
};

// Each take compares with the frame given to the take before it, so the steps below build on one
// another and can't be reordered.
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
  // The result is not needed, but the call is: it makes the tracker note that row 7 no longer uses
  // colour 3 before that colour changes again.
  rows.take(f.pixels.data(), f.registers);
  f.registers[3] = {4, 5, 6};
  changed = rows.take(f.pixels.data(), f.registers);
  EXPECT_EQ(changed.count(), 1u);
  EXPECT_TRUE(changed.test(3));

  // Nothing has changed since the last take, so only the forgetting can account for every row
  // being reported.
  rows.forget();
  EXPECT_TRUE(rows.take(f.pixels.data(), f.registers).all());
}

TEST(PicturePainter, ColoursGoWhereTheFormatPutsThem) {
  ColourRegisterValues registers{};
  registers[1] = {63, 0, 32};  // 255, 0, 130 in 8 bits
  // The format gives the bit positions of red, green and blue, then the bits set in every pixel.
  // Red 255 at bit 16 and blue 130 (0x82) at bit 0 make 0x00FF0082.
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
  // Five spare pixels end each row, so the pitch differs from the width and writing past the right
  // edge hits the marker. The marker's top byte is neither 0x00 nor 0xFF, the two that the formats
  // here give, so no painted pixel can equal it.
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
    // The painter takes its pitch in bytes, hence 4 for each 32-bit pixel.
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
        // Column 0 holds index 255 and a blended column may mix it in; in the columns that remain,
        // the colour depends on the row alone, so a row number serves directly as a colour index
        // below.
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
          // Between rows 63 and 64 the greys are 255 and 0; at weight 128 that gives (255 * 128)
          // >> 8 = 127.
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
  // Each screen row covers 3.6 output rows, so rows 100 and 101 adjoin and must come back as one
  // span, while row 0 lies far from them.
  ASSERT_EQ(spans.size(), 2u) << "row 0, and rows 100 and 101 together";
  for (int y = 0; y < 720; ++y) {
    const AxisTap& r = rows[static_cast<std::size_t>(y)];
    // The second row is consulted whatever its weight, so even an unblended tap must name a valid
    // row there, and not one whose change leaves this output row alone.
    const bool wanted = some.test(static_cast<std::size_t>(r.first)) ||
                        some.test(static_cast<std::size_t>(r.second));
    EXPECT_EQ(drawn[static_cast<std::size_t>(y)], wanted) << y;
    // The spans are only what the painter reports; this looks at the memory itself, at a column
    // well inside the picture.
    EXPECT_EQ(t.at(500, y) != 0xDEADBEEFu, wanted) << y;
  }
}

// Every output pixel worked out on its own: the screen pixel its column and row fall on, or the
// blend of two columns, then of two such rows, in the same 8.8 sums the window uses.
std::uint32_t reference_pixel(const std::vector<std::uint8_t>& pixels, const PixelColours& colours,
                              const AxisTap& column, const AxisTap& row) {
  // Each byte is blended apart, so nothing carries into the next channel. The top byte goes
  // through the same sum, and 255 blended with 255 stays 255 at any weight.
  const auto channel_blend = [](std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
      out |= ((ca * (TAP_WEIGHT_ONE - weight) + cb * weight) >> 8) << shift;
    }
    return out;
  };
  // Columns are blended before rows, and the order matters: each shift drops a fraction, so
  // blending rows first could end one level off, and the comparison with the painter is exact.
  const auto at_row = [&](int y) {
    const auto colour = [&](int x) {
      return colours[pixels[static_cast<std::size_t>(y * 320 + x)]];
    };
    return column.second_weight == 0
               ? colour(column.first)
               : channel_blend(colour(column.first), colour(column.second), column.second_weight);
  };
  return row.second_weight == 0
             ? at_row(row.first)
             : channel_blend(at_row(row.first), at_row(row.second), row.second_weight);
}

// A busy screen (runs of alike rows and pixels among varied ones) painted at whole and broken
// factors, whole and in part over an older picture: every pixel drawn is the reference's, and
// every pixel not drawn is left as it was.
TEST(PicturePainter, MatchesAPixelByPixelReferenceAtEverySize) {
  std::vector<std::uint8_t> pixels(320 * 200);
  std::uint32_t seed = 12345;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The fixed seed gives the same screen on every run, so a failure can be repeated. Unsigned
      // overflow wraps by definition, and the top byte is used because the low bits of such a
      // generator repeat after a short cycle.
      seed = seed * 1103515245u + 12345u;
      // Rows 40..59 alike, rows 60..79 in wide bands of colour, the rest speckled.
      const int source_y = y >= 40 && y < 60 ? 40 : y;
      const auto value =
          source_y >= 60 && source_y < 80 ? (x / 7 + y) % 256 : static_cast<int>(seed >> 24);
      // Rows 41 to 59 copy row 40 from the picture itself, so the rows must be filled from the top
      // down.
      pixels[static_cast<std::size_t>(y * 320 + x)] =
          source_y == 40 && y != 40 ? pixels[static_cast<std::size_t>(40 * 320 + x)]
                                    : static_cast<std::uint8_t>(value);
    }
  }
  ColourRegisterValues registers{};
  for (std::size_t i = 0; i < 256; ++i) {
    // A different multiplier for each channel keeps red, green and blue apart, so swapped channels
    // would show, as they would not with greys.
    registers[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>((i * 7) % 64),
                    static_cast<std::uint8_t>((i * 13 + 5) % 64)};
  }
  const PixelColours colours = colours_in(registers, {0, 8, 16, 0xFF000000u});
  ScreenRows some;
  // The first and last rows, both borders of the block of alike rows, and row 120 alone: an output
  // row that reuses its neighbour's work must still come out right where that neighbour isn't
  // drawn.
  for (const int y : {0, 1, 39, 40, 41, 59, 60, 61, 120, 199})
    some.set(static_cast<std::size_t>(y));
  ScreenRows all;
  all.set();
  // 1600x1200 is whole on both axes (5 and 6), 640x480 across only (2 and 2.4), and 321x201 is one
  // pixel more than the screen each way.
  const std::pair<int, int> sizes[] = {{320, 240},   {640, 480}, {960, 720},   {1280, 960},
                                       {1600, 1200}, {667, 500}, {1439, 1079}, {321, 201}};
  for (const auto& [w, h] : sizes) {
    for (const ScreenRows* rows : {&all, &some}) {
      PicturePainter painter;
      painter.lay_out(w, h);
      Target t(w, h);
      painter.paint(pixels.data(), colours, *rows, t.bytes(), t.pitch_pixels * 4);
      const auto row_taps = sharp_axis_taps(h, 200);
      const auto column_taps = sharp_axis_taps(w, 320);
      for (int y = 0; y < h; ++y) {
        const AxisTap& r = row_taps[static_cast<std::size_t>(y)];
        const bool wanted = rows->test(static_cast<std::size_t>(r.first)) ||
                            rows->test(static_cast<std::size_t>(r.second));
        // Runs on into the five spare pixels, which must keep the marker. The check of x against w
        // comes before the column lookup because there are only w column taps.
        for (int x = 0; x < w + 5; ++x) {
          const std::uint32_t expected =
              wanted && x < w
                  ? reference_pixel(pixels, colours, column_taps[static_cast<std::size_t>(x)], r)
                  : 0xDEADBEEFu;
          ASSERT_EQ(t.at(x, y), expected)
              << w << "x" << h << (rows == &all ? " whole" : " part") << " at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace veldorin::platform
