// The show's moment on the live host: a wait ends at its deadline on the show's time however late
// the thread wakes, the frames of the blanks it passes are composed at their own moments, and a
// show held up past the output's delay has the time base wait for it.
#include "platform/sdl/show_waits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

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
  const SteadyTime started_at = time.start();
  waits.sleep_until(1000, sleeper, -1);
  EXPECT_EQ(waits.now(), 1000);
  EXPECT_EQ(waits.hold_ups(), 1);
  ShowWaits::HeldUp held{};
  ASSERT_TRUE(waits.take_hold_up(held));
  EXPECT_FALSE(waits.take_hold_up(held));
  EXPECT_EQ(held.at, 1000);
  EXPECT_GT(held.cycles, LIVE_OUTPUT_DELAY_CYCLES);
  // The time base waited for the show: its start moved later by exactly the hold-up, so that it
  // stands at the show's moment again however long this thread took since.
  EXPECT_EQ(time.hold_backs(), 1);
  const std::int64_t held_ns = held.cycles * 1'000'000'000 / GENERATOR_CLOCK_HZ;
  EXPECT_EQ(time.start() - started_at, std::chrono::nanoseconds(held_ns));
  // A wait further ahead of the time base than the show may run sleeps until the deadline is
  // within the run-ahead.
  const Cycles ahead = time.now() + ShowWaits::RUN_AHEAD_MOST_CYCLES + GENERATOR_CLOCK_HZ / 200;
  waits.sleep_until(ahead, sleeper, -1);
  EXPECT_EQ(waits.now(), ahead);
  EXPECT_GE(time.now(), ahead - ShowWaits::RUN_AHEAD_LEAST_CYCLES);
  EXPECT_EQ(waits.sleeps(), 1);

  // A wake before the deadline leaves the show's time at the wake.
  sleeper.wake();
  const Cycles far = time.now() + 10 * GENERATOR_CLOCK_HZ;
  EXPECT_EQ(waits.sleep_until(far, sleeper, -1), Sleeper::Woke::by_wake);
  EXPECT_LT(waits.now(), far);
  EXPECT_GE(waits.now(), ahead);
}

TEST(ShowWaits, TheShowRunsAheadOfTheTimeBaseByABoundedAmountAndSleepsOnceForManyWaits) {
  // A wait that a key may end keeps to the shorter run-ahead, so that a key is taken up no
  // further from its press; one that no key can end runs further ahead and sleeps less often.
  struct Case {
    ShowWaits::KeysWatched keys;
    Cycles most;
  };
  for (const Case c :
       {Case{ShowWaits::KeysWatched::yes, ShowWaits::RUN_AHEAD_MOST_CYCLES},
        Case{ShowWaits::KeysWatched::no, ShowWaits::RUN_AHEAD_WITHOUT_KEYS_CYCLES}}) {
    SCOPED_TRACE(c.most);
    LiveTimeBase time;
    FrameHandover frames;
    ShowWaits waits(time, frames, nullptr, nullptr);
    Sleeper sleeper;
    Display d;
    waits.start_display(d.source());
    // A light show's pace: a wait every sequencer step, 120 of them (about 0.2 s).
    constexpr int WAITS = 120;
    int taken = 0;
    Cycles furthest = 0;
    for (int i = 1; i <= WAITS; ++i) {
      const Cycles deadline = i * STEP_CYCLES;
      d.registers[1][0] = static_cast<std::uint8_t>(i % 64);
      EXPECT_EQ(waits.sleep_until(deadline, sleeper, -1, c.keys), Sleeper::Woke::at_deadline);
      ASSERT_EQ(waits.now(), deadline);
      // Never further ahead than the bound, so that what it fixes is still ahead of its output.
      ASSERT_LE(deadline - time.now(), c.most) << i;
      furthest = std::max(furthest, deadline - time.now());
      // A window taking each frame in turn: the frames composed ahead of the time base still
      // carry their own blanks.
      while (frames.next_cycle() <= deadline) {
        const ComposedFrame* f = frames.take_due(frames.next_cycle());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->number, taken);
        EXPECT_EQ(f->cycle, blank_start_cycle(f->number));
        ++taken;
      }
    }
    EXPECT_EQ(taken, static_cast<int>(first_frame_at_or_after(WAITS * STEP_CYCLES + 1)));
    EXPECT_EQ(frames.frames_passed_over(), 0);
    // The bound is used: the show stood further ahead than the next shorter bound allows.
    EXPECT_GT(furthest, c.most - (ShowWaits::RUN_AHEAD_WITHOUT_KEYS_CYCLES -
                                  ShowWaits::RUN_AHEAD_MOST_CYCLES));
    // Each sleep ends with the show at least the difference of the two bounds short of its next.
    const Cycles span = c.most - ShowWaits::RUN_AHEAD_LEAST_CYCLES;
    EXPECT_GE(waits.sleeps(), 1);
    EXPECT_LE(waits.sleeps(), WAITS * STEP_CYCLES / span + 1);

    // A wake ends even a long sleep at once, with the show's moment where it stood or later.
    const Cycles before = waits.now();
    sleeper.wake();
    EXPECT_EQ(waits.sleep_until(NEVER, sleeper, -1, c.keys), Sleeper::Woke::by_wake);
    EXPECT_GE(waits.now(), before);
    EXPECT_LT(waits.now(), before + c.most);
  }
}

TEST(ShowWaits, TheNextRunCountsItsTimeFromZeroWhileItsFramesFollowTheLastRunsOnTheTimeBase) {
  LiveTimeBase time;
  FrameHandover frames;
  ShowWaits waits(time, frames, nullptr, nullptr);
  Sleeper sleeper;
  Display d;
  waits.start_display(d.source());
  std::vector<std::pair<std::int64_t, Cycles>> shown;  // number, cycle
  const auto take_all = [&] {
    while (const ComposedFrame* f = frames.take_due(frames.next_cycle())) {
      shown.emplace_back(f->number, f->cycle);
      if (frames.next_cycle() == NEVER) break;
    }
  };
  for (std::int64_t frame = 0; frame <= 3; ++frame) {
    d.pixels[0] = static_cast<std::uint8_t>(frame + 1);  // every frame differs
    waits.sleep_until(blank_start_cycle(frame), sleeper, -1);
    take_all();
  }
  waits.stop_display();
  const Cycles end = waits.now();
  ASSERT_EQ(end, blank_start_cycle(3));

  const Cycles start = next_run_start(end);
  waits.start_next_run(start);
  EXPECT_EQ(waits.now(), 0);
  EXPECT_EQ(waits.run_start(), start);
  EXPECT_EQ(waits.timeline_now(), start);
  waits.start_display(d.source());
  // The deadlines are on the run's time: the waits end at the run's frames on the time base.
  for (std::int64_t frame = 0; frame <= 1; ++frame) {
    d.pixels[0] = static_cast<std::uint8_t>(frame + 10);
    waits.sleep_until(blank_start_cycle(frame), sleeper, -1);
  }
  EXPECT_EQ(waits.now(), blank_start_cycle(1));
  EXPECT_EQ(waits.timeline_now(), start + blank_start_cycle(1));
  EXPECT_GE(time.now(), start + blank_start_cycle(1) - ShowWaits::RUN_AHEAD_MOST_CYCLES);
  take_all();

  // Frames 0 to 3, then the next run's frames 0 and 1 as frames 4 and 5, at the next run's
  // blanks, a frame's time after the last run's.
  ASSERT_EQ(shown.size(), 6u);
  for (std::int64_t i = 0; i < 4; ++i) {
    EXPECT_EQ(shown[i], std::make_pair(i, blank_start_cycle(i)));
  }
  EXPECT_EQ(shown[4], std::make_pair(std::int64_t{4}, start + blank_start_cycle(0)));
  EXPECT_EQ(shown[5], std::make_pair(std::int64_t{5}, start + blank_start_cycle(1)));
  EXPECT_NEAR(static_cast<double>(shown[4].second - shown[3].second),
              static_cast<double>(blank_start_cycle(4) - blank_start_cycle(3)), 1.0);
  EXPECT_EQ(frames.frames_passed_over(), 0);
  EXPECT_EQ(waits.hold_ups(), 0);
}

}  // namespace
}  // namespace veldorin::platform
