// The show's time on the live host and the show thread's sleeps. The show moves on its time base
// the way it does on the virtual host: its moment stands still while it works and moves, when it
// waits, straight to the moment its wait ends, even when the thread woke a little after it. What
// it sees (the retrace bit, the time of day, the sequencer's steps) is therefore read at the exact
// moment it waited for, never at whenever the thread got the processor back; the window and the
// sound card present what it did a constant delay later, so a late wake changes nothing.
//
// Since nothing it does is seen or heard before its moment plus the delay, the show may also run
// ahead of the time base, by a bounded amount: a wait whose deadline lies less than
// RUN_AHEAD_MOST_CYCLES ahead (RUN_AHEAD_WITHOUT_KEYS_CYCLES where no key can end it) does not
// sleep at all, and a longer one sleeps only until the deadline is RUN_AHEAD_LEAST_CYCLES ahead.
// The thread then wakes once for every stretch of waits, not once for every wait (a light show's
// tone, a fade's step). What it reads is still read at its own moment, and keys and a request to
// end still end a sleep at once.
//
// The show falls behind the time base by at most the output's delay: a show held up for longer
// has the time base wait for it (the whole output pauses for that long), which is the one moment
// the live show parts from the virtual one.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/frame_schedule.h"
#include "platform/host.h"
#include "platform/live_observer.h"
#include "platform/output_delay.h"
#include "platform/sdl/frame_handover.h"
#include "platform/sdl/live_clock.h"

namespace veldorin::platform {

class ShowWaits {
 public:
  // 30 ms and 10 ms. The frames and tones fixed ahead wait in the hand-over and the sound's
  // timeline for up to the run-ahead plus the delay, which both hold with room to spare.
  static constexpr Cycles RUN_AHEAD_MOST_CYCLES = GENERATOR_CLOCK_HZ * 3 / 100;
  static constexpr Cycles RUN_AHEAD_LEAST_CYCLES = GENERATOR_CLOCK_HZ / 100;
  static_assert(RUN_AHEAD_LEAST_CYCLES < RUN_AHEAD_MOST_CYCLES);
  // 45 ms, for a wait that no key can end. A key is taken up at the show's moment, which is
  // ahead of the time base by as much as the run-ahead, so a wait that watches the keys keeps to
  // the shorter bound; a light show's tones, a fade's retrace edges and the queue's room are
  // waited for without the keys, and there the thread sleeps once every 35 ms of the show's time
  // instead of every 20.
  static constexpr Cycles RUN_AHEAD_WITHOUT_KEYS_CYCLES = GENERATOR_CLOCK_HZ * 45 / 1000;
  static_assert(RUN_AHEAD_MOST_CYCLES < RUN_AHEAD_WITHOUT_KEYS_CYCLES);
  static_assert(RUN_AHEAD_WITHOUT_KEYS_CYCLES < LIVE_OUTPUT_DELAY_CYCLES);

  // Whether a key may end the wait: it bounds how far ahead of the time base the show may run.
  enum class KeysWatched { yes, no };

  // At the start of each wait, once the show has read what it waited for, other threads are told
  // what it did: `tell_window` runs when a frame arrived for a window that had none waiting, and
  // `before_wait` every time.
  ShowWaits(LiveTimeBase& time, FrameHandover& frames, std::function<void()> tell_window,
            std::function<void()> before_wait);

  // The show's moment on the time base of its run (a looping show starts each run at 0).
  Cycles now() const { return now_ - run_start_; }
  // The same on the live time base, which goes on across the runs: the window and the sound
  // card keep to it.
  Cycles timeline_now() const { return now_; }
  Cycles run_start() const { return run_start_; }

  // The next run of a looping show starts `start` cycles into the present run's time base (the
  // display is closed): its frame 0 takes the number that frame of the ended run's pace would have
  // had, so that the window sees the frames of both runs as one sequence.
  void start_next_run(Cycles start);

  // Frames are composed from `source` at the start of every blank the show's time passes.
  void start_display(const DisplaySource& source);
  void stop_display();
  // Time the show's thread spent held up by the window system (opening the window) is not the
  // show's: the time base waits for it.
  void skip_hold_up();

  // Waits until `deadline` on the run's time (NEVER: until woken), until `sleeper` is woken or
  // `input_fd` (if not -1) can be read; the thread sleeps only as far as the run-ahead asks. The
  // show's time then stands at the deadline, or (after an earlier wake) at the time base's moment
  // or where it stood already, whichever is later.
  Sleeper::Woke sleep_until(Cycles deadline, Sleeper& sleeper, int input_fd,
                            KeysWatched keys = KeysWatched::yes);

  // The time base waited for a show held up for longer than the delay: how often, how long in
  // all, and the last time (for the trace); the last is taken once.
  struct HeldUp {
    Cycles at;
    Cycles cycles;
  };
  bool take_hold_up(HeldUp& held);
  std::int64_t hold_ups() const { return hold_ups_; }
  Cycles held_up_cycles() const { return held_up_cycles_; }

  // From now on tells `observer` (nullptr: none) how late the thread woke after each moment it
  // slept to (a deadline less the shortest run-ahead), in time-base cycles.
  void report_to(LiveObserver* observer) { observer_ = observer; }
  std::int64_t sleeps() const { return sleeps_; }

 private:
  void move_to(Cycles t);
  void compose_ahead(Cycles deadline);

  LiveTimeBase& time_;
  FrameHandover& frames_;
  std::function<void()> tell_window_;
  std::function<void()> before_wait_;
  Cycles now_ = 0;  // on the live time base
  Cycles run_start_ = 0;
  // Frame k of the run is frame frame_base_ + k to the window.
  std::int64_t frame_base_ = 0;
  DisplaySource source_;
  FrameSchedule schedule_;  // on the run's time base
  std::int64_t hold_ups_ = 0;
  Cycles held_up_cycles_ = 0;
  bool hold_up_untold_ = false;
  HeldUp last_hold_up_{};
  LiveObserver* observer_ = nullptr;
  std::int64_t sleeps_ = 0;
  bool window_untold_ = false;
};

}  // namespace veldorin::platform
