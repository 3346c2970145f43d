/*
 * Checks the arithmetic that derives frames, the retrace bit, the time of day and 8-bit colours
 * from their inputs. Apart from two measured rates, the expectations are exact, because an error
 * of one cycle at an edge would move a wait or a frame.
 */
#include <gtest/gtest.h>

#include "platform/host.h"

namespace veldorin::platform {
namespace {

TEST(TimeBase, FramesRunAtTheVgaRateWithoutDrift) {
  // 25.175 MHz / (800 x 449) = 70.0863 Hz: frame 70086 begins within a cycle of 1000 s.
  const Cycles frame_70086 = blank_start_cycle(70086) - blank_start_cycle(0);
  // The tolerance is a little over one frame, which lasts about 17025 cycles.
  EXPECT_NEAR(static_cast<double>(frame_70086), 1000.0 * GENERATOR_CLOCK_HZ, 17100.0);
  // Exact rational periods: 25175 frames take exactly 359200 * 1193180 / 1000 cycles.
  EXPECT_EQ(blank_start_cycle(25175) - blank_start_cycle(0), 428590256);
}

TEST(TimeBase, RetraceBitIsSetDuringTheBlankBelowThePicture) {
  const Cycles blank = blank_start_cycle(3);
  EXPECT_FALSE(retrace_bit_at(blank - 1));
  EXPECT_TRUE(retrace_bit_at(blank));
  // The blank includes its first cycle and excludes its end, so the bit is still set at end - 1.
  const Cycles end = next_retrace_edge_after(blank);
  EXPECT_TRUE(retrace_bit_at(end - 1));
  EXPECT_FALSE(retrace_bit_at(end));
  // About 1.56 ms of blank in each 14.27 ms frame.
  EXPECT_NEAR(static_cast<double>(end - blank) / GENERATOR_CLOCK_HZ, 0.00156, 0.00002);
  EXPECT_EQ(next_retrace_edge_after(end - 1), end);
  // The search is strictly after its argument: asked at an edge, it gives the following one.
  EXPECT_EQ(next_retrace_edge_after(end), blank_start_cycle(4));
}

TEST(TimeBase, FirstFrameAtOrAfterFindsTheBlankStart) {
  for (std::int64_t k : {0, 1, 2, 100, 12345}) {
    EXPECT_EQ(first_frame_at_or_after(blank_start_cycle(k)), k);
    EXPECT_EQ(first_frame_at_or_after(blank_start_cycle(k) + 1), k + 1);
  }
  EXPECT_EQ(first_frame_at_or_after(0), 0);
}

TEST(TimeOfDay, AdvancesByFiveOrSixHundredthsPerTick) {
  const std::int64_t start = hundredths_of({20, 0, 0, 0});
  std::int64_t previous = start;
  for (Cycles tick = 1; tick < 2000; ++tick) {
    const auto h = hundredths_of(time_of_day_after(start, tick * TICK_CYCLES));
    EXPECT_TRUE(h - previous == 5 || h - previous == 6) << tick;
    // Constant within the tick.
    EXPECT_EQ(hundredths_of(time_of_day_after(start, tick * TICK_CYCLES + TICK_CYCLES - 1)), h);
    previous = h;
  }
}

TEST(TimeOfDay, WrapsAtMidnight) {
  // The start is hundredth 8639999 of the day. Five more make 8640004, which is 4 past the 8640000
  // of a full day.
  const auto t = time_of_day_after(hundredths_of({23, 59, 59, 99}), TICK_CYCLES);
  EXPECT_EQ(hundredths_of(t), 4);
}

TEST(ColourExpansion, SixBitsToEightWithSixtyThreeAsFullWhite) {
  for (int v = 0; v < 64; ++v) {
    // Adding 31 before dividing by 63 rounds to nearest: 32 gives 8191 / 63 = 130.
    EXPECT_EQ(expand_component(static_cast<std::uint8_t>(v)), (v * 255 + 31) / 63) << v;
  }
  EXPECT_EQ(expand_component(63), 255);
  EXPECT_EQ(expand_component(0), 0);
}

}  // namespace
}  // namespace veldorin::platform
