/*
 * Checks the light strings against a second, independent drawing and a table of lamp colours.
 * STRING_ITEMS passes through reference_strings and reference_line into a 320 by 200 array, which
 * must equal the frame buffer after draw_light_strings. Pixels hold register numbers, so lighting
 * is tested in the colour registers and the third palette set, without drawing again. The fixture
 * opens a screen on a reset state and keeps a copy of that third set for comparison.
 */
#include "show/light_strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "display/lines.h"
#include "display/screen.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"
#include "show/show_state.h"

namespace veldorin {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// One colour register and the two colours it may hold, with components from 0 to 63.
struct LampCase {
  int index;
  Rgb dark;
  Rgb lit;
};

// Every lamp register with its dark and lit colour; 193 is no lamp.
std::vector<LampCase> lamp_registers() {
  std::vector<LampCase> lamps;
  for (int i = 196; i <= 210; i += 2) {
    lamps.push_back({i, {2, 3, 5}, {63, 63, 32}});
    lamps.push_back({i + 1, {3, 3, 4}, {15, 15, 11}});
  }
  // Cores have even numbers and the register after each is its halo. 176, 180, 184 and 188 light
  // red; the next loop's 178, 182, 186 and 190 light green.
  for (int i = 176; i <= 188; i += 4) {
    lamps.push_back({i, {2, 3, 4}, {63, 32, 32}});
    lamps.push_back({i + 1, {2, 2, 3}, {15, 11, 11}});
  }
  for (int i = 178; i <= 190; i += 4) {
    lamps.push_back({i, {2, 3, 5}, {32, 63, 32}});
    lamps.push_back({i + 1, {3, 3, 4}, {11, 15, 11}});
  }
  // These three follow no pair rule for their dark colours, which are much brighter than the
  // others: 44 in red for 192 against 2 or 3.
  lamps.push_back({192, {44, 38, 32}, {63, 32, 32}});
  lamps.push_back({194, {32, 22, 14}, {63, 32, 32}});
  lamps.push_back({195, {28, 24, 22}, {15, 11, 11}});
  return lamps;
}

// Narrows an entry of a palette set to bytes so that it compares with a register colour. The
// values used here are at most 63, so nothing is lost.
Rgb entry_of(const RgbEntry& e) {
  return {static_cast<std::uint8_t>(e.r), static_cast<std::uint8_t>(e.g),
          static_cast<std::uint8_t>(e.b)};
}

// The strings as drawn: beams of a kind, or single lines with a pattern of their own.
enum ItemForm { KIND, PATTERN };
// `colour` is the register of the line; for a KIND item its halo uses the next one. `value` is the
// beam kind for KIND and the 16-bit dot pattern for PATTERN.
struct Item {
  int x1, y1, x2, y2, colour;
  ItemForm form;
  int value;
};
// Order matters, since a later string overwrites an earlier one where they cross. So does the
// direction of vertical lines: 171,119 to 171,94 runs its pattern upwards. PATTERN items list core
// and halo lines separately: 180 at x 159 is followed by 181 one pixel to the left, one down and
// one up.
const std::vector<Item> STRING_ITEMS = {
    {35, 90, 40, 105, 196, KIND, 3},
    {31, 70, 22, 118, 198, KIND, 3},
    {34, 80, 40, 118, 200, KIND, 3},
    {27, 80, 39, 105, 202, KIND, 3},
    {33, 75, 33, 116, 204, KIND, 3},
    {13, 115, 31, 121, 206, KIND, 3},
    {10, 115, 20, 100, 208, KIND, 3},
    {42, 115, 42, 95, 210, KIND, 3},
    {20, 117, 31, 90, 196, KIND, 3},
    {49, 115, 25, 100, 198, KIND, 3},
    {18, 110, 40, 90, 200, KIND, 3},
    {31, 70, 49, 115, 202, KIND, 3},
    {28, 74, 15, 116, 204, KIND, 3},
    {20, 117, 31, 90, 206, KIND, 3},
    {31, 121, 30, 100, 208, KIND, 3},
    {13, 115, 49, 115, 210, KIND, 3},
    {51, 97, 51, 126, 176, KIND, 1},
    {54, 96, 54, 126, 176, KIND, 2},
    {57, 95, 57, 126, 176, KIND, 1},
    {111, 95, 111, 123, 176, KIND, 1},
    {113, 95, 113, 123, 176, KIND, 2},
    {116, 95, 116, 123, 176, KIND, 1},
    {119, 95, 119, 123, 176, KIND, 2},
    {48, 93, 90, 75, 178, KIND, 1},
    {90, 75, 131, 92, 178, KIND, 2},
    {50, 94, 91, 77, 178, KIND, 1},
    {91, 77, 130, 94, 178, KIND, 2},
    {52, 96, 91, 79, 178, KIND, 2},
    {91, 79, 129, 96, 178, KIND, 1},
    {151, 110, 151, 95, 180, KIND, 1},
    {151, 112, 151, 119, 194, KIND, 1},
    {153, 120, 153, 94, 180, KIND, 2},
    {156, 120, 156, 94, 180, KIND, 1},
    {159, 91, 159, 120, 180, PATTERN, 0x552A},
    {158, 91, 158, 120, 181, PATTERN, 0x552A},
    {159, 92, 159, 121, 181, PATTERN, 0x552A},
    {159, 90, 159, 119, 181, PATTERN, 0x552A},
    {171, 119, 171, 94, 192, PATTERN, 0x552A},
    {174, 119, 174, 90, 180, PATTERN, 0x4AA5},
    {175, 119, 175, 90, 181, PATTERN, 0x4AA5},
    {174, 120, 174, 91, 181, PATTERN, 0x4AA5},
    {174, 118, 174, 89, 181, PATTERN, 0x4AA5},
    {177, 119, 177, 92, 180, KIND, 2},
    {180, 119, 180, 94, 180, KIND, 1},
    {133, 93, 152, 90, 182, KIND, 2},
    {152, 90, 170, 78, 182, KIND, 2},
    {170, 78, 191, 90, 182, KIND, 1},
    {153, 92, 170, 81, 182, KIND, 2},
    {170, 81, 189, 92, 182, KIND, 1},
    {133, 95, 152, 93, 182, PATTERN, 0x552A},
    {132, 95, 151, 93, 183, PATTERN, 0x552A},
    {134, 95, 153, 93, 183, PATTERN, 0x552A},
    {133, 94, 152, 92, 183, PATTERN, 0x552A},
    {133, 96, 142, 94, 183, PATTERN, 0x552A},
    {154, 94, 170, 83, 182, KIND, 2},
    {170, 83, 188, 94, 182, KIND, 1},
    {149, 77, 134, 92, 182, KIND, 2},
    {157, 81, 169, 77, 182, KIND, 2},
    {198, 94, 198, 121, 184, KIND, 1},
    {200, 94, 200, 121, 184, KIND, 2},
    {203, 94, 203, 118, 184, KIND, 1},
    {206, 94, 206, 116, 184, KIND, 2},
    {235, 91, 235, 116, 184, KIND, 2},
    {238, 93, 238, 117, 184, KIND, 1},
    {241, 95, 241, 119, 184, KIND, 2},
    {191, 91, 203, 90, 186, KIND, 1},
    {203, 90, 226, 77, 186, KIND, 1},
    {226, 77, 250, 90, 186, KIND, 2},
    {204, 92, 226, 79, 186, KIND, 1},
    {226, 79, 249, 92, 186, KIND, 2},
    {190, 93, 208, 93, 186, KIND, 1},
    {208, 93, 226, 81, 186, KIND, 1},
    {226, 81, 247, 93, 186, KIND, 2},
    {181, 82, 225, 76, 186, KIND, 2},
    {64, 84, 68, 74, 182, KIND, 2},
    {68, 74, 75, 80, 182, KIND, 1},
    {67, 82, 68, 79, 182, KIND, 2},
    {68, 79, 72, 80, 182, KIND, 2},
    {68, 74, 114, 74, 182, KIND, 2},
    {114, 74, 117, 80, 182, KIND, 2},
    {117, 80, 129, 80, 182, KIND, 2},
    {129, 80, 129, 71, 182, KIND, 2},
    {129, 71, 117, 71, 182, KIND, 2},
    {117, 71, 117, 80, 182, KIND, 2},
    {129, 75, 155, 75, 182, KIND, 2},
    {147, 78, 172, 70, 186, KIND, 2},
    {158, 79, 174, 70, 186, KIND, 2},
    {174, 70, 190, 78, 186, KIND, 1},
    {164, 77, 174, 72, 186, KIND, 2},
    {174, 72, 188, 79, 186, KIND, 1},
    {169, 76, 174, 74, 186, KIND, 2},
    {174, 74, 185, 80, 186, KIND, 1},
};

// A line as the screen draws it, from its closed form: it starts at the end with the smaller x
// (the first end when both are equal), moves to the next row or column once the exact line is
// a quarter pixel beyond, and sets pixel k when bit 15 - k mod 16 of the pattern is 1.
void reference_line(std::vector<std::uint8_t>& screen, int x1, int y1, int x2, int y2, int colour,
                    unsigned pattern) {
  // Both coordinates swap together, so the line stays the same but its pattern starts at the left
  // end.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1, dy = std::abs(y2 - y1), ys = y2 >= y1 ? 1 : -1;
  // The longer side sets the number of steps, and k runs to n inclusive, so both ends are drawn.
  const int n = std::max(dx, dy);
  for (int k = 0; k <= n; ++k) {
    int x = x1 + k, y = y1 + ys * k;
    if (dx > dy) {
      // This is the floor of k * dy / dx + 3/4. With dx 19 and dy 3, k = 1 gives 69 / 76 = 0 and k
      // = 2 gives 81 / 76 = 1, so the row changes at pixel 2.
      y = y1 + ys * ((4 * k * dy + 3 * dx) / (4 * dx));
    } else {
      // Diagonals come here too, as does a single point, whose dy of 0 must not become a divisor.
      x = dy == 0 ? x1 : x1 + (4 * k * dx + 3 * dy) / (4 * dy);
    }
    if ((pattern >> (15 - k % 16)) & 1u) {
      screen[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(colour);
    }
  }
}

std::vector<std::uint8_t> reference_strings() {
  std::vector<std::uint8_t> screen(64000, 0);
  for (const Item& it : STRING_ITEMS) {
    if (it.form == PATTERN) {
      reference_line(screen, it.x1, it.y1, it.x2, it.y2, it.colour,
                     static_cast<unsigned>(it.value));
      continue;
    }
    // Bits are read from the top: 0x0410 has bits 10 and 4 set, so kind 3 shows pixels 5 and 11 of
    // every 16. Kinds 1 and 2 show seven of 16, in different places.
    const unsigned p = it.value == 1 ? 0x4AA5u : it.value == 2 ? 0x552Au : 0x0410u;
    reference_line(screen, it.x1, it.y1, it.x2, it.y2, it.colour, p);
    // The halo is the same line shifted by one pixel in four directions in the next register. It
    // is drawn after the core, so it wins where the two meet.
    reference_line(screen, it.x1 - 1, it.y1, it.x2 - 1, it.y2, it.colour + 1, p);
    reference_line(screen, it.x1 + 1, it.y1, it.x2 + 1, it.y2, it.colour + 1, p);
    reference_line(screen, it.x1, it.y1 - 1, it.x2, it.y2 - 1, it.colour + 1, p);
    reference_line(screen, it.x1, it.y1 + 1, it.x2, it.y2 + 1, it.colour + 1, p);
  }
  return screen;
}

std::vector<std::uint8_t> screen_pixels() {
  const auto& p = frame_buffer().pixels;
  return {p.begin(), p.end()};
}

class LightStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_host(&host_);
    reset_program_state();
    open_screen(GRAPHICS_MODE);
    // A recognisable third set, to see what the lamps keep in it.
    for (int i = 0; i < 256; ++i) {
      // No lamp colour has a green of 1, so an entry that a refresh has written cannot be mistaken
      // for this filling.
      show_state().palette_3[i] = {static_cast<std::int16_t>(i % 64), 1, 2};
    }
    original_3_ = show_state().palette_3;
  }

  void set_all_flags(std::int16_t value) {
    for (int i = FIRST_LAMP; i <= LAST_LAMP; ++i) show_state().lamp_on(i) = value;
  }

  platform::VirtualHost host_;
  PaletteSet original_3_{};
};

TEST_F(LightStrings, DrawingSetsEveryLampDarkAndLeavesTheThirdSet) {
  draw_light_strings();
  const auto& regs = colour_registers().entries;
  for (const LampCase& lamp : lamp_registers())
    EXPECT_EQ(regs[lamp.index], lamp.dark) << lamp.index;
  // 193 lies among the lamp registers but belongs to none, so it must still hold the default
  // colour.
  EXPECT_EQ(regs[193], default_palette()[193]);
  EXPECT_EQ(show_state().palette_3, original_3_);
}

TEST_F(LightStrings, StringsOnAClearedScreenPixelForPixel) {
  draw_light_strings();
  const auto got = screen_pixels();
  const auto want = reference_strings();
  int set = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto i = static_cast<std::size_t>(y * 320 + x);
      ASSERT_EQ(got[i], want[i]) << "(" << x << ", " << y << ")";
      if (got[i] == 0) continue;
      ++set;
      // The table spans x 10 to 250 and y 70 to 126; the halo adds one pixel on each side.
      EXPECT_TRUE(x >= 9 && x <= 251 && y >= 69 && y <= 127) << x << ", " << y;
      EXPECT_TRUE(got[i] >= 176 && got[i] <= 211 && got[i] != 193) << int{got[i]};
    }
  }
  // Two nearly empty screens would agree as well, so the count proves that something was drawn.
  EXPECT_GT(set, 1000);
}

TEST_F(LightStrings, BeamKindsSelectTheirDots) {
  // A kind-3 beam of 17 pixels: cores at its pixels 5 and 11, each ringed by four halo pixels.
  draw_styled_beam(100, 50, 116, 50, 196, 3);
  std::vector<std::uint8_t> want(64000, 0);
  // The beam's 17th pixel begins the pattern again at bit 15, which is clear, so no third core
  // appears.
  for (int x : {105, 111}) {
    want[static_cast<std::size_t>(50 * 320 + x)] = 196;
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
      want[static_cast<std::size_t>((50 + dy) * 320 + x + dx)] = 197;
    }
  }
  EXPECT_EQ(screen_pixels(), want);
  // Kinds without a pattern draw nothing.
  for (std::int16_t kind : {std::int16_t{0}, std::int16_t{4}, std::int16_t{-1}}) {
    draw_styled_beam(20, 150, 60, 170, 176, kind);
  }
  EXPECT_EQ(screen_pixels(), want);
}

TEST_F(LightStrings, RefreshWritesEachLampFromItsFlagAndKeepsItInTheThirdSet) {
  // The 5 shows that any value but zero lights a lamp, not just FLAG_TRUE.
  for (const std::int16_t flag : {FLAG_TRUE, FLAG_FALSE, std::int16_t{5}}) {
    // Starting from the original set each time keeps the colours of the previous round from
    // passing as freshly written.
    show_state().palette_3 = original_3_;
    set_all_flags(flag);
    const std::int64_t frames = host_.frames_composed();
    refresh_lamps();
    EXPECT_EQ(host_.frames_composed(), frames + 1);  // the writes follow a retrace
    const bool lit = flag != 0;
    const auto& regs = colour_registers().entries;
    for (const LampCase& lamp : lamp_registers()) {
      const Rgb& want = lit ? lamp.lit : lamp.dark;
      EXPECT_EQ(regs[lamp.index], want) << lamp.index << " flag " << flag;
      // The beam's two entries always keep their lit colours.
      const Rgb kept = lamp.index == 194 || lamp.index == 195 ? lamp.lit : want;
      // With flag 0, register 194 shows 32, 22, 14 while the third set holds 63, 32, 32 for it.
      EXPECT_EQ(entry_of(show_state().palette_3[lamp.index]), kept) << lamp.index;
    }
    EXPECT_EQ(regs[193], default_palette()[193]);
    EXPECT_EQ(show_state().palette_3[193], original_3_[193]);
    // 175 and 212 are the neighbours just outside the lamps, where a loop running one too far
    // would write.
    EXPECT_EQ(show_state().palette_3[175], original_3_[175]);
    EXPECT_EQ(show_state().palette_3[212], original_3_[212]);
  }
}

TEST_F(LightStrings, OnlyTheFlagsOfLampsCount) {
  set_all_flags(FLAG_FALSE);
  refresh_lamps();
  // With every lamp dark, a flag that wrongly counted would show up as a lit colour in this
  // comparison.
  const auto before = colour_registers().entries;
  const PaletteSet kept = show_state().palette_3;
  // Halo flags and 193 name no lamp of their own (195 does: the beam's halo).
  for (int i : {177, 181, 193, 197, 209}) show_state().lamp_on(i) = FLAG_TRUE;
  refresh_lamps();
  EXPECT_EQ(colour_registers().entries, before);
  EXPECT_EQ(show_state().palette_3, kept);

  show_state().lamp_on(195) = FLAG_TRUE;
  refresh_lamps();
  EXPECT_EQ(colour_registers().entries[195], (Rgb{15, 11, 11}));
  // The beam's core and halo have separate flags: lighting 195 leaves 194 dark.
  EXPECT_EQ(colour_registers().entries[194], (Rgb{32, 22, 14}));
}

}  // namespace
}  // namespace veldorin
