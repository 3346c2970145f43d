#include "show/timing.h"

#include <gtest/gtest.h>

#include "host/clock.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"

namespace veldorin {
namespace {

using platform::Cycles;
using platform::TICK_CYCLES;

class Timing : public ::testing::Test {
 protected:
  void start_at(int h, int m, int s, int c) {
    host_.set_start_time(platform::hundredths_of({h, m, s, c}));
    platform::set_host(&host_);
    reset_program_state();
  }
  // Moves the virtual clock to `at` (as the show would, by waiting).
  void move_to(Cycles at) { host_.wait(0, at); }
  double seconds() const {
    return static_cast<double>(const_cast<platform::VirtualHost&>(host_).now()) /
           platform::GENERATOR_CLOCK_HZ;
  }
  platform::VirtualHost host_;
};

TEST_F(Timing, ShortDelayEndsAtTheNextTick) {
  start_at(20, 0, 0, 0);
  move_to(TICK_CYCLES);  // right after a tick
  delay_seconds(0.02f);
  EXPECT_EQ(host_.now(), 2 * TICK_CYCLES);
  move_to(3 * TICK_CYCLES - 10);  // just before one
  delay_seconds(0.02f);
  EXPECT_EQ(host_.now(), 3 * TICK_CYCLES);
}

TEST_F(Timing, LongDelayLastsItsTimePlusUpToATick) {
  start_at(20, 0, 0, 0);
  delay_seconds(4.0f);
  EXPECT_GE(clock_seconds() - 72000.0f, 4.0f);
  EXPECT_GE(seconds(), 4.0 - 0.06);
  EXPECT_LE(seconds(), 4.0 + 0.056);
  EXPECT_EQ(host_.now() % TICK_CYCLES, 0);
}

TEST_F(Timing, DelayAcrossMidnightEndsAtTheWrappedTarget) {
  start_at(23, 59, 58, 50);  // 1.5 s before midnight
  delay_seconds(4.0f);
  const float now = clock_seconds();
  EXPECT_GE(now, 2.5f);
  EXPECT_LT(now, 2.5f + 0.06f);
}

TEST_F(Timing, ReadingsBeforeMidnightAreTooFarFromAWrappedTarget) {
  start_at(23, 59, 59, 0);  // target 3.0 after the wrap
  delay_seconds(4.0f);
  EXPECT_GT(seconds(), 3.9);  // the last second of the day did not end it
  EXPECT_GE(clock_seconds(), 3.0f);
}

TEST_F(Timing, TargetOfExactlyOneDayWrapsToZero) {
  start_at(23, 59, 56, 0);  // 86396 + 4 = 86400 exactly
  delay_seconds(4.0f);
  EXPECT_LT(clock_seconds(), 0.06f);  // the first reading after midnight
}

TEST_F(Timing, TargetBetweenTheDaysLastReadingAndMidnightStillEnds) {
  start_at(23, 59, 59, 90);
  // The clock may never show 86399.99 exactly; the delay must still end once midnight passed.
  delay_seconds(0.095f);
  EXPECT_LT(seconds(), 0.2);
}

TEST_F(Timing, APassedTargetMoreThanTheGuardAwayIsNotReachedAtMidnight) {
  start_at(23, 59, 0, 0);
  // 1500 s back: every reading lies too far from the target, before midnight and after it, until
  // the clock comes round to it the next evening.
  host_.set_time_limit(120 * platform::GENERATOR_CLOCK_HZ);
  EXPECT_THROW(delay_seconds(-1500.0f), platform::VirtualStop);
}

TEST_F(Timing, RetraceWaitEndsAtTheEndOfTheRetrace) {
  start_at(20, 0, 0, 0);
  const Cycles blank = platform::blank_start_cycle(5);
  const Cycles end = platform::next_retrace_edge_after(blank);
  move_to(blank + 100);  // in the middle of a retrace: that same one ends the wait
  wait_retrace();
  EXPECT_EQ(host_.now(), end);
  wait_retrace();  // between retraces: the next one and its end
  EXPECT_EQ(host_.now(), platform::next_retrace_edge_after(platform::blank_start_cycle(6)));
}

TEST_F(Timing, ThreeHundredRetracesAreThreeHundredFrames) {
  start_at(20, 0, 0, 0);
  wait_retrace();
  const Cycles first = host_.now();
  for (int i = 0; i < 300; ++i) wait_retrace();
  EXPECT_EQ(host_.now() - first, platform::blank_start_cycle(300) - platform::blank_start_cycle(0));
}

}  // namespace
}  // namespace veldorin
