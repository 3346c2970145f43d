// The show's time on the live host and the show thread's sleeps. The show moves on its time base
// the way it does on the virtual host: its moment stands still while it works and moves, when it
// waits, straight to the moment its wait ends, even when the thread woke a little after it. What
// it sees (the retrace bit, the time of day, the sequencer's steps) is therefore read at the exact
// moment it waited for, never at whenever the thread got the processor back; the window and the
// sound card present what it did a constant delay later, so a late wake changes nothing.
//
// The show's moment never runs ahead of the time base, and falls behind it by at most the output's
// delay: a show held up for longer has the time base wait for it (the whole output pauses for
// that long), which is the one moment the live show parts from the virtual one.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/frame_schedule.h"
#include "platform/host.h"
#include "platform/sdl/frame_handover.h"
#include "platform/sdl/live_clock.h"

namespace veldorin::platform {

class ShowWaits {
 public:
  // At the start of each wait, once the show has read what it waited for, other threads are told
  // what it did: `tell_window` runs when a frame arrived for a window that had none waiting, and
  // `before_wait` every time.
  ShowWaits(LiveTimeBase& time, FrameHandover& frames, std::function<void()> tell_window,
            std::function<void()> before_wait);

  Cycles now() const { return now_; }

  // Frames are composed from `source` at the start of every blank the show's time passes.
  void start_display(const DisplaySource& source);
  void stop_display();
  // Time the show's thread spent held up by the window system (opening the window) is not the
  // show's: the time base waits for it.
  void skip_hold_up();

  // Sleeps until `deadline` on the show's time (NEVER: until woken), until `sleeper` is woken or
  // `input_fd` (if not -1) can be read. The show's time then stands at the deadline, or at the
  // moment of an earlier wake.
  Sleeper::Woke sleep_until(Cycles deadline, Sleeper& sleeper, int input_fd);

  // The time base waited for a show held up for longer than the delay: how often, how long in
  // all, and the last time (for the trace); the last is taken once.
  struct HeldUp {
    Cycles at;
    Cycles cycles;
  };
  bool take_hold_up(HeldUp& held);
  std::int64_t hold_ups() const { return hold_ups_; }
  Cycles held_up_cycles() const { return held_up_cycles_; }

  // How late the thread woke after the moments it slept to, in time-base cycles, in order; kept
  // for the figures up to a fixed count.
  const std::vector<Cycles>& wake_lateness() const { return lateness_; }
  std::int64_t sleeps() const { return sleeps_; }

 private:
  void move_to(Cycles t);
  void compose_ahead(Cycles deadline);

  LiveTimeBase& time_;
  FrameHandover& frames_;
  std::function<void()> tell_window_;
  std::function<void()> before_wait_;
  Cycles now_ = 0;
  DisplaySource source_;
  FrameSchedule schedule_;
  std::int64_t hold_ups_ = 0;
  Cycles held_up_cycles_ = 0;
  bool hold_up_untold_ = false;
  HeldUp last_hold_up_{};
  std::vector<Cycles> lateness_;
  std::int64_t sleeps_ = 0;
  bool window_untold_ = false;
};

}  // namespace veldorin::platform
