// The show's moment on the live host: a wait ends at its deadline on the show's time however late
// the thread wakes, the frames of the blanks it passes are composed at their own moments, and a
// show held up past the output's delay has the time base wait for it.
#include "platform/sdl/show_waits.h"

#include <gtest/gtest.h>

#include "platform/output_delay.h"

namespace veldorin::platform {
namespace {

struct Display {
  std::array<std::uint8_t, 64000> pixels{};
  std::array<std::array<std::uint8_t, 3>, 256> registers{};
  DisplaySource source() const { return {pixels.data(), registers.data()}; }
};

// A time base that started `ago` before now: every deadline below it is already late.
LiveTimeBase started(std::chrono::milliseconds ago) {
  return LiveTimeBase(std::chrono::steady_clock::now() - ago);
}

TEST(ShowWaits, ALateWakeEndsAtTheDeadlineOnTheShowsTime) {
  LiveTimeBase time = started(std::chrono::milliseconds(20));  // 20 ms late, within the delay
  FrameHandover frames;
  int told = 0;
  ShowWaits waits(
      time, frames, [&] { ++told; }, nullptr);
  Sleeper sleeper;
  Display d;
  waits.start_display(d.source());
  const Cycles edge = next_retrace_edge_after(0);  // frame 0's blank
  EXPECT_EQ(waits.sleep_until(edge, sleeper, -1), Sleeper::Woke::at_deadline);
  EXPECT_EQ(waits.now(), edge);
  EXPECT_TRUE(retrace_bit_at(waits.now()));  // the bit read is the bit waited for
  const Cycles end = next_retrace_edge_after(edge);
  waits.sleep_until(end, sleeper, -1);
  EXPECT_EQ(waits.now(), end);
  EXPECT_FALSE(retrace_bit_at(waits.now()));
  EXPECT_EQ(waits.hold_ups(), 0);
  EXPECT_EQ(waits.sleeps(), 0);  // nothing was slept: the deadlines were past

  // Frame 0 was composed for its blank, and the window told.
  EXPECT_EQ(frames.next_cycle(), blank_start_cycle(0));
  EXPECT_EQ(told, 1);
  d.registers[1] = {1, 2, 3};
  waits.sleep_until(blank_start_cycle(3) + 5, sleeper, -1);
  EXPECT_EQ(told, 1);  // frame 0 still waits: the window wakes for it anyway
  const ComposedFrame* shown = frames.take_due(NEVER - 1);
  ASSERT_NE(shown, nullptr);
  // The change made after frame 0 shows from frame 1 on, the first blank the wait passed.
  EXPECT_EQ(shown->number, 1);
  EXPECT_EQ(shown->cycle, blank_start_cycle(1));
  EXPECT_EQ(shown->registers[1][2], 3);
}

TEST(ShowWaits, TheFrameOfTheFirstBlankASleepReachesIsHandedOverBeforeTheSleep) {
  LiveTimeBase time;
  FrameHandover frames;
  Cycles told_at = NEVER, waiting = NEVER;
  ShowWaits waits(
      time, frames,
      [&] {
        told_at = time.now();
        waiting = frames.next_cycle();
      },
      nullptr);
  Sleeper sleeper;
  Display d;
  waits.start_display(d.source());
  waits.sleep_until(blank_start_cycle(2), sleeper, -1);
  EXPECT_EQ(waiting, blank_start_cycle(0));
  EXPECT_LT(told_at, blank_start_cycle(0));
  EXPECT_EQ(waits.now(), blank_start_cycle(2));
}

TEST(ShowWaits, AShowHeldUpPastTheDelayHasTheTimeBaseWaitForIt) {
  LiveTimeBase time = started(std::chrono::milliseconds(500));
  FrameHandover frames;
  ShowWaits waits(time, frames, nullptr, nullptr);
  Sleeper sleeper;
  waits.sleep_until(1000, sleeper, -1);
  EXPECT_EQ(waits.now(), 1000);
  EXPECT_EQ(waits.hold_ups(), 1);
  ShowWaits::HeldUp held{};
  ASSERT_TRUE(waits.take_hold_up(held));
  EXPECT_FALSE(waits.take_hold_up(held));
  EXPECT_EQ(held.at, 1000);
  EXPECT_GT(held.cycles, LIVE_OUTPUT_DELAY_CYCLES);
  // The time base now stands near the show's moment again, and a wait ahead of it sleeps.
  EXPECT_LT(time.now() - waits.now(), LIVE_OUTPUT_DELAY_CYCLES);
  const Cycles ahead = time.now() + GENERATOR_CLOCK_HZ / 200;
  waits.sleep_until(ahead, sleeper, -1);
  EXPECT_EQ(waits.now(), ahead);
  EXPECT_GE(time.now(), ahead);
  EXPECT_EQ(waits.sleeps(), 1);

  // A wake before the deadline leaves the show's time at the wake.
  sleeper.wake();
  const Cycles far = time.now() + 10 * GENERATOR_CLOCK_HZ;
  EXPECT_EQ(waits.sleep_until(far, sleeper, -1), Sleeper::Woke::by_wake);
  EXPECT_LT(waits.now(), far);
  EXPECT_GE(waits.now(), ahead);
}

}  // namespace
}  // namespace veldorin::platform
