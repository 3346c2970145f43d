#include "show/light_strings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "display/lines.h"
#include "display/screen.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"
#include "show/show_state.h"

namespace veldorin {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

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
  for (int i = 176; i <= 188; i += 4) {
    lamps.push_back({i, {2, 3, 4}, {63, 32, 32}});
    lamps.push_back({i + 1, {2, 2, 3}, {15, 11, 11}});
  }
  for (int i = 178; i <= 190; i += 4) {
    lamps.push_back({i, {2, 3, 5}, {32, 63, 32}});
    lamps.push_back({i + 1, {3, 3, 4}, {11, 15, 11}});
  }
  lamps.push_back({192, {44, 38, 32}, {63, 32, 32}});
  lamps.push_back({194, {32, 22, 14}, {63, 32, 32}});
  lamps.push_back({195, {28, 24, 22}, {15, 11, 11}});
  return lamps;
}

Rgb entry_of(const RgbEntry& e) {
  return {static_cast<std::uint8_t>(e.r), static_cast<std::uint8_t>(e.g),
          static_cast<std::uint8_t>(e.b)};
}

class LightStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_host(&host_);
    reset_program_state();
    open_screen(GRAPHICS_MODE);
    // A recognisable third set, to see what the lamps keep in it.
    for (int i = 0; i < 256; ++i) {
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
  EXPECT_EQ(regs[193], default_palette()[193]);
  EXPECT_EQ(show_state().palette_3, original_3_);
}

TEST_F(LightStrings, RefreshWritesEachLampFromItsFlagAndKeepsItInTheThirdSet) {
  for (const std::int16_t flag : {FLAG_TRUE, FLAG_FALSE, std::int16_t{5}}) {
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
      EXPECT_EQ(entry_of(show_state().palette_3[lamp.index]), kept) << lamp.index;
    }
    EXPECT_EQ(regs[193], default_palette()[193]);
    EXPECT_EQ(show_state().palette_3[193], original_3_[193]);
    EXPECT_EQ(show_state().palette_3[175], original_3_[175]);
    EXPECT_EQ(show_state().palette_3[212], original_3_[212]);
  }
}

TEST_F(LightStrings, OnlyTheFlagsOfLampsCount) {
  set_all_flags(FLAG_FALSE);
  refresh_lamps();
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
  EXPECT_EQ(colour_registers().entries[194], (Rgb{32, 22, 14}));
}

}  // namespace
}  // namespace veldorin
