/*
 * Checks the clock, keyboard, random and rounding helpers against exact values. Clock and keyboard
 * tests build a virtual host, set its start time or queue its keys, and install it with set_host
 * before they read anything. The random generator keeps its state between calls, so its tests
 * begin with reset_random_state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/clock.h"
#include "host/errors.h"
#include "host/keyboard.h"
#include "host/random.h"
#include "host/rounding.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"

namespace veldorin {
namespace {

TEST(Clock, SecondsOfDayRoundToThirtyTwoBits) {
  // Floats between 65536 and 131072 lie 1/128 apart, so 86399.99 becomes 86399 + 127/128.
  EXPECT_EQ(seconds_of_day(23, 59, 59, 99), 86399.9921875f);
  EXPECT_EQ(seconds_of_day(0, 0, 0, 0), 0.0f);
  EXPECT_EQ(seconds_of_day(12, 0, 0, 50), 43200.5f);
}

TEST(Clock, ChangesOnlyAtTicksByFiveOrSixHundredths) {
  platform::VirtualHost host;
  platform::set_host(&host);
  const float first = clock_seconds();
  host.wait(0, platform::TICK_CYCLES - 1);
  EXPECT_EQ(clock_seconds(), first);
  host.wait(0, platform::TICK_CYCLES);
  // Near 72000 s a 32-bit real is spaced 1/128 s apart.
  const float step = clock_seconds() - first;
  // Both readings are rounded, so their difference can be off by up to 1/128 = 0.0078, just inside
  // the tolerance.
  EXPECT_TRUE(std::fabs(step - 0.05f) < 0.008f || std::fabs(step - 0.06f) < 0.008f) << step;
}

TEST(Clock, StartsAgainAfterMidnight) {
  platform::VirtualHost host;
  host.set_start_time(platform::hundredths_of({23, 59, 59, 99}));
  platform::set_host(&host);
  EXPECT_EQ(clock_seconds(), 86399.9921875f);
  host.wait(0, platform::TICK_CYCLES);
  EXPECT_LT(clock_seconds(), 0.06f);
}

TEST(Keyboard, OneKeyPerCallInTheOrderTyped) {
  platform::VirtualHost host;
  host.add_key(0, 27);
  host.add_key(0, 0, 0x48);  // cursor up: no character code
  host.add_key(0, 'a');
  platform::set_host(&host);
  EXPECT_EQ(read_key(), "\x1b");
  // The explicit length keeps the leading zero, which would otherwise end the string.
  EXPECT_EQ(read_key(), std::string("\0\x48", 2));
  EXPECT_EQ(read_key(), "a");
  EXPECT_EQ(read_key(), "");
}

TEST(Keyboard, EscapeCheckAcceptsOnlyTheOneCharacterEscape) {
  platform::VirtualHost host;
  host.add_key(0, 0, 27);  // an extended key whose scan code happens to be 27
  host.add_key(0, 'q');
  host.add_key(0, 27);
  platform::set_host(&host);
  // Each check uses up one key, whatever it is, so the Escape typed third is seen by the third
  // call.
  EXPECT_FALSE(escape_pressed());
  EXPECT_FALSE(escape_pressed());
  EXPECT_TRUE(escape_pressed());
  EXPECT_FALSE(escape_pressed());  // nothing waiting
}

TEST(Random, SequenceFromTheInitialSeed) {
  reset_random_state();
  EXPECT_EQ(next_random(), 11837123.0f / 16777216.0f);
  EXPECT_EQ(next_random(), 8949370.0f / 16777216.0f);
  EXPECT_EQ(next_random(), 9722709.0f / 16777216.0f);
}

TEST(Random, SeedReplacesBitsEightToTwentyThree) {
  reset_random_state();
  seed_random(43200.5);
  // As a 64-bit real 43200.5 is 0x40E5181000000000; 0x40E5 XOR 0x1810 is 0x58F5, held here eight
  // bits up.
  EXPECT_EQ(random_seed(), 0x58F500u);
  EXPECT_EQ(next_random(), 13418435.0f / 16777216.0f);
  reset_random_state();
  seed_random(0.0);
  EXPECT_EQ(random_seed(), 0u);
  EXPECT_EQ(next_random(), 12820163.0f / 16777216.0f);
}

TEST(Random, LampPickStaysWithinItsRange) {
  reset_random_state();
  seed_random(73512.25);
  int lowest = 1000, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    // A draw below 1 gives 0 to 34 after rounding down, hence 176 to 210.
    const int k = round_to_int(round_down(next_random() * 35.0f) + 176);
    lowest = std::min(lowest, k);
    highest = std::max(highest, k);
  }
  EXPECT_EQ(lowest, 176);
  EXPECT_EQ(highest, 210);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, int> table[] = {{2.5, 2},          {3.5, 4},           {-2.5, -2},
                                          {0.8f * 5.0f, 4},  {0.8f * 63.0f, 50}, {32767.4, 32767},
                                          {-32768.5, -32768}};
  for (const auto& [x, expected] : table) EXPECT_EQ(round_to_int(x), expected) << x;
  EXPECT_EQ(round_down(34.99), 34.0);
  EXPECT_EQ(round_down(-0.5), -1.0);
}

TEST(Rounding, OutsideSixteenBitsOverflows) {
  for (double x : {32767.5, -32769.0, 1e9}) {
    try {
      round_to_int(x);
      // Reached when nothing was thrown; without it a missing overflow would pass unnoticed.
      // 32767.5 belongs here because its even neighbour is 32768.
      ADD_FAILURE() << x;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, ERR_OVERFLOW);
    }
  }
}

}  // namespace
}  // namespace veldorin
