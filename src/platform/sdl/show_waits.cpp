#include "platform/sdl/show_waits.h"

#include <algorithm>

#include "platform/output_delay.h"

namespace veldorin::platform {
ShowWaits::ShowWaits(LiveTimeBase& time, FrameHandover& frames, std::function<void()> tell_window,
                     std::function<void()> before_wait)
    : time_(time),
      frames_(frames),
      tell_window_(std::move(tell_window)),
      before_wait_(std::move(before_wait)) {}

void ShowWaits::start_display(const DisplaySource& source) {
  source_ = source;
  frames_.forget_last();
  schedule_.start_at(now());
}

void ShowWaits::stop_display() {
  source_ = {};
  schedule_.stop();
}

void ShowWaits::start_next_run(Cycles start) {
  // start + the lead-in is the blank of a frame of the present run: the next run's frame 0.
  frame_base_ += first_frame_at_or_after(start + blank_start_cycle(0));
  const Cycles at = run_start_ + start;
  move_to(at);
  run_start_ = at;
}

void ShowWaits::skip_hold_up() {
  const Cycles behind = time_.now() - now_;
  if (behind > 0) time_.hold_back(behind);
}

void ShowWaits::move_to(Cycles t) {
  if (t <= now_) return;
  now_ = t;
  time_.show_at(now_);
  // The display as the show left it is what every blank it slept through shows; the first of
  // them is where the change appears.
  if (const auto frame = schedule_.take_begun(now())) {
    if (frames_.compose(source_, frame_base_ + *frame, run_start_ + blank_start_cycle(*frame)) ==
        FrameHandover::Handed::first) {
      window_untold_ = true;
    }
  }
}

void ShowWaits::compose_ahead(Cycles deadline) {
  // Nothing the show draws changes while it sleeps: the first blank the sleep reaches shows the
  // display as it stands, and the window can have that frame before its moment. Should the show
  // wake earlier and draw, the frame is composed again at the blank.
  const Cycles blank = schedule_.next_blank();
  if (blank == NEVER || run_start_ + blank > deadline) return;
  if (frames_.compose(source_, frame_base_ + first_frame_at_or_after(blank), run_start_ + blank) ==
      FrameHandover::Handed::first) {
    window_untold_ = true;
  }
}

Sleeper::Woke ShowWaits::sleep_until(Cycles run_deadline, Sleeper& sleeper, int input_fd,
                                     KeysWatched keys) {
  // Everything below is on the live time base.
  const Cycles deadline = run_deadline == NEVER ? NEVER : run_start_ + run_deadline;
  compose_ahead(deadline);
  if (window_untold_) {
    window_untold_ = false;
    if (tell_window_) tell_window_();
  }
  if (before_wait_) before_wait_();
  // Past this the show's thread is held up, whether it sleeps or not: the sound card's thread
  // reads the time base as it will be once the thread holds it back.
  time_.show_at(deadline);
  Sleeper::Woke woke = Sleeper::Woke::at_deadline;
  const Cycles base = time_.now();
  const Cycles run_ahead =
      keys == KeysWatched::yes ? RUN_AHEAD_MOST_CYCLES : RUN_AHEAD_WITHOUT_KEYS_CYCLES;
  const bool sleeps = deadline - base > run_ahead;
  const Cycles wake_at = deadline == NEVER ? NEVER : deadline - RUN_AHEAD_LEAST_CYCLES;
  if (sleeps) {
    ++sleeps_;
    // The show's moment is taken from the deadline, not from the wake: no spin is needed.
    woke = sleeper.sleep_until(time_.moment_of(wake_at), false, input_fd);
  }
  // Without a sleep the time base has moved on by next to nothing: one clock read serves.
  const Cycles woke_at = sleeps ? time_.now() : base;
  if (woke == Sleeper::Woke::at_deadline) {
    if (sleeps && observer_ != nullptr) observer_->woke(woke_at - wake_at);
    const Cycles behind = woke_at - deadline;
    if (behind > LIVE_OUTPUT_DELAY_CYCLES) {
      // Held up for longer than the output can cover: the time base waits for the show.
      time_.hold_back(behind);
      ++hold_ups_;
      held_up_cycles_ += behind;
      last_hold_up_ = {deadline, behind};
      hold_up_untold_ = true;
    }
    move_to(deadline);
  } else {
    // A key or a request to end came: the show takes it up at the time base's moment, unless it
    // had run ahead of that already.
    move_to(std::min(deadline, woke_at));
  }
  time_.show_at(now_);
  return woke;
}

bool ShowWaits::take_hold_up(HeldUp& held) {
  if (!hold_up_untold_) return false;
  hold_up_untold_ = false;
  held = last_hold_up_;
  return true;
}

}  // namespace veldorin::platform
