#include "show/timing.h"

#include <gtest/gtest.h>

#include <string>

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

// A delay that starts shortly before midnight: where the clock and the show's time stand when it
// ends, or that it does not end at all. The clock reads seconds since midnight, so a target past
// 86400 wraps, and a reading on the wrong side of midnight must not end the delay early.
struct MidnightCase {
  const char* name;
  platform::TimeOfDay start;
  float delay_seconds;
  // When it ends: the clock's reading in [clock_from, clock_below), the seconds the delay took in
  // [took_from, took_below).
  float clock_from, clock_below;
  double took_from, took_below;
  bool ends = true;
};

// A delay of whole seconds lasts its time plus up to a tick (about 0.055 s), less the part of a
// tick the start lay after the last reading.
const MidnightCase MIDNIGHT_CASES[] = {
    // 1.5 s before midnight: the target 86402.5 wraps to 2.5.
    {"across", {23, 59, 58, 50}, 4.0f, 2.5f, 2.56f, 3.94, 4.06},
    // The target 3.0 after the wrap: the readings of the day's last second are far larger than it
    // and must not end the delay.
    {"readings_before", {23, 59, 59, 0}, 4.0f, 3.0f, 3.06f, 3.94, 4.06},
    // 86396 + 4 is 86400 exactly, which is 0: the first reading after midnight ends it.
    {"one_whole_day", {23, 59, 56, 0}, 4.0f, 0.0f, 0.06f, 3.94, 4.06},
    // The target 86399.995 lies between the day's last reading and midnight: the clock may never
    // show it, and the delay still ends once midnight has passed.
    {"after_last_reading", {23, 59, 59, 90}, 0.095f, 0.0f, 0.1f, 0.0, 0.2},
    // 1500 s back: every reading lies too far from the target, before midnight and after it,
    // until the clock comes round to it the next evening.
    {"passed_beyond_guard", {23, 59, 0, 0}, -1500.0f, 0, 0, 0, 0, false},
};

class MidnightDelay : public Timing, public ::testing::WithParamInterface<MidnightCase> {};

TEST_P(MidnightDelay, EndsWhereTheWrappedTargetIs) {
  const MidnightCase& c = GetParam();
  start_at(c.start.hours, c.start.minutes, c.start.seconds, c.start.hundredths);
  if (!c.ends) {
    host_.set_time_limit(120 * platform::GENERATOR_CLOCK_HZ);
    EXPECT_THROW(delay_seconds(c.delay_seconds), platform::VirtualStop);
    return;
  }
  delay_seconds(c.delay_seconds);
  EXPECT_GE(clock_seconds(), c.clock_from);
  EXPECT_LT(clock_seconds(), c.clock_below);
  EXPECT_GE(seconds(), c.took_from);
  EXPECT_LT(seconds(), c.took_below);
}

INSTANTIATE_TEST_SUITE_P(Cases, MidnightDelay, ::testing::ValuesIn(MIDNIGHT_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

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
