#include "platform/sdl/live_clock.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include "platform/output_delay.h"

namespace veldorin::platform {
namespace {

TEST(LiveTimeBase, MomentsAndCyclesAgreeToTheCycle) {
  const LiveTimeBase base(SteadyTime{} + std::chrono::seconds(1000));
  for (Cycles c : {Cycles{0}, Cycles{1}, Cycles{2048}, TICK_CYCLES, blank_start_cycle(1),
                   blank_start_cycle(70086), Cycles{3600} * GENERATOR_CLOCK_HZ + 7}) {
    const SteadyTime t = base.moment_of(c);
    // The moment of a cycle is the first at which the time base shows it.
    EXPECT_EQ(base.cycles_at(t), c);
    // A cycle lasts about 838 ns, so one nanosecond earlier still shows the cycle before; cycle 0
    // has none and stays 0.
    EXPECT_EQ(base.cycles_at(t - std::chrono::nanoseconds(1)), c == 0 ? 0 : c - 1);
  }
  EXPECT_EQ(base.cycles_at(base.start() + std::chrono::seconds(1)), GENERATOR_CLOCK_HZ);
  EXPECT_EQ(base.cycles_at(base.start() - std::chrono::seconds(1)), 0);
  EXPECT_EQ(base.moment_of(NEVER), SteadyTime::max());
}

// The process was stopped for a second in the show's sleep: until the show's thread holds the time
// base back, the sound card's thread reads it at the show's moment, where it is about to stand;
// a show late by no more than the delay, or waiting for input alone, leaves it as it is.
TEST(LiveTimeBase, TheSoundReadsAHeldUpShowsTimeBaseWhereItWillStand) {
  LiveTimeBase base(std::chrono::steady_clock::now() - std::chrono::seconds(10));
  const Cycles now = base.now();
  struct Case {
    Cycles show_at;
    bool held_up;
  };
  for (const Case c :
       {Case{now - GENERATOR_CLOCK_HZ, true}, Case{now - 2 * LIVE_OUTPUT_DELAY_CYCLES, true},
        Case{now - LIVE_OUTPUT_DELAY_CYCLES / 2, false}, Case{now, false},
        Case{now + GENERATOR_CLOCK_HZ, false}, Case{NEVER, false}}) {
    base.show_at(c.show_at);
    const Cycles before = base.now();
    bool held_up = false;
    const Cycles settled = base.settled_now(held_up);
    EXPECT_EQ(held_up, c.held_up);
    if (c.held_up) {
      EXPECT_EQ(settled, c.show_at);
    } else {
      EXPECT_GE(settled, before);
      EXPECT_LE(settled, base.now());
    }
  }
  // Held back as the show's thread does it, the time base reads the same either way.
  const Cycles deadline = base.now() - GENERATOR_CLOCK_HZ;
  base.show_at(deadline);
  const std::int64_t hold_backs = base.hold_backs();
  base.hold_back(base.now() - deadline);
  bool held_up = true;
  EXPECT_LT(base.settled_now(held_up) - deadline, LIVE_OUTPUT_DELAY_CYCLES);
  EXPECT_FALSE(held_up);
  EXPECT_GE(base.settled_now(held_up), deadline);
  EXPECT_EQ(base.hold_backs(), hold_backs + 1);
}

TEST(Sleeper, AWakeEndsTheSleepAndInputIsReported) {
  Sleeper sleeper;
  // The wake comes before the sleep and must be remembered: with no deadline, a lost wake would
  // hang here.
  sleeper.wake();
  EXPECT_EQ(sleeper.sleep_until(SteadyTime::max(), false), Sleeper::Woke::by_wake);
  const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  EXPECT_EQ(sleeper.sleep_until(past, true), Sleeper::Woke::at_deadline);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  EXPECT_EQ(sleeper.sleep_until(SteadyTime::max(), false, fds[0]), Sleeper::Woke::by_input);
  close(fds[0]);
  close(fds[1]);
}

TEST(Sleeper, ASleepNeverEndsBeforeItsDeadline) {
  Sleeper sleeper;
  for (int i = 0; i < 20; ++i) {
    // Deadlines run from 0 to 13.3 ms ahead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(700 * i);
    EXPECT_EQ(sleeper.sleep_until(deadline, i % 2 == 0), Sleeper::Woke::at_deadline);
    EXPECT_GE(std::chrono::steady_clock::now(), deadline);
  }
}

}  // namespace
}  // namespace veldorin::platform
