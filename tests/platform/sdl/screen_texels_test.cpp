// The screen as a texture takes it: the band of rows a frame changed, and that band drawn whole at
// the texture's memory for it.
#include "platform/sdl/screen_texels.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veldorin::platform {
namespace {

struct Frame {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(SCREEN_PIXELS);
  ColourRegisterValues registers{};
  Frame() {
    // Each row its own colours: row y holds indexes y and y + 1.
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
      for (int x = 0; x < SCREEN_WIDTH; ++x) {
        pixels[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] =
            static_cast<std::uint8_t>(y + x % 2);
      }
    }
    for (std::size_t i = 0; i < registers.size(); ++i) {
      registers[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 4 % 64),
                      static_cast<std::uint8_t>((i * 7) % 64)};
    }
  }
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * SCREEN_WIDTH + x)]; }
};

TEST(ScreenTexels, EachFrameGivesTheBandFromTheFirstChangedRowToTheLast) {
  struct Step {
    const char* what;
    std::function<void(Frame&, ScreenTexels&)> change;
    int first, count;
  };
  const Step steps[] = {
      {"the first frame", [](Frame&, ScreenTexels&) {}, 0, SCREEN_HEIGHT},
      {"the same frame again", [](Frame&, ScreenTexels&) {}, 0, 0},
      {"pixels of rows 10 and 12",
       [](Frame& f, ScreenTexels&) {
         f.at(5, 10) = 200;
         f.at(319, 12) = 201;
       },
       10, 3},
      // Index 150 is held by row 149 (its odd columns) and row 150 alone.
      {"a colour rows 149 and 150 hold", [](Frame& f, ScreenTexels&) { f.registers[150][1] ^= 1; },
       149, 2},
      {"the bottom row", [](Frame& f, ScreenTexels&) { f.at(0, 199) = 7; }, 199, 1},
      {"a colour no row holds", [](Frame& f, ScreenTexels&) { f.registers[255][0] ^= 1; }, 0, 0},
      {"after forget()", [](Frame&, ScreenTexels& t) { t.forget(); }, 0, SCREEN_HEIGHT},
  };
  Frame frame;  // no row holds an index above 200
  ScreenTexels texels;
  for (const Step& step : steps) {
    step.change(frame, texels);
    const RowSpan band = texels.take(frame.pixels.data(), frame.registers);
    EXPECT_EQ(band.count, step.count) << step.what;
    if (step.count > 0) {
      EXPECT_EQ(band.first, step.first) << step.what;
    }
  }
}

TEST(ScreenTexels, TheBandIsDrawnWholeAtItsOwnMemoryAndNothingBesideIt) {
  constexpr PixelFormat32 format{16, 8, 0, 0xFF000000u};
  constexpr std::uint32_t UNTOUCHED = 0x12345678u;
  Frame frame;
  ScreenTexels texels;
  texels.take(frame.pixels.data(), frame.registers);
  frame.at(3, 40) = 9;
  frame.at(3, 44) = 9;
  const RowSpan band = texels.take(frame.pixels.data(), frame.registers);
  ASSERT_EQ(band.first, 40);
  ASSERT_EQ(band.count, 5);
  // Memory for the band alone, with a row of room on each side and a padded pitch, as a texture's
  // lock may hand out.
  constexpr int PITCH_PIXELS = SCREEN_WIDTH + 8;
  std::vector<std::uint32_t> memory(static_cast<std::size_t>(PITCH_PIXELS * (band.count + 2)),
                                    UNTOUCHED);
  std::uint32_t* first_row = memory.data() + PITCH_PIXELS;
  texels.paint(band, format, reinterpret_cast<std::uint8_t*>(first_row), PITCH_PIXELS * 4);
  for (int row = -1; row <= band.count; ++row) {
    for (int x = 0; x < PITCH_PIXELS; ++x) {
      const std::uint32_t got = first_row[row * PITCH_PIXELS + x];
      if (row < 0 || row == band.count || x >= SCREEN_WIDTH) {
        ASSERT_EQ(got, UNTOUCHED) << "row " << row << " x " << x;
        continue;
      }
      const auto& rgb = frame.registers[frame.at(x, band.first + row)];
      const std::uint32_t want = 0xFF000000u | std::uint32_t{expand_component(rgb[0])} << 16 |
                                 std::uint32_t{expand_component(rgb[1])} << 8 |
                                 expand_component(rgb[2]);
      ASSERT_EQ(got, want) << "row " << band.first + row << " x " << x;
    }
  }
}

}  // namespace
}  // namespace veldorin::platform
