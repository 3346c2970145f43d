// The web host: the show in a browser page. The show runs on the page's own thread and moves on
// its own time base as on the virtual host: its moment stands still while it works and moves,
// when it waits, straight to the moment its wait ends, whenever the browser gives the thread
// back. What it reads (the retrace bit, the time of day, the sequencer's steps) is therefore read
// at the exact moment it waited for; the page shows each frame and plays each tone the output's
// delay after its moment, so a late wake changes nothing anyone sees or hears.
//
// Since nothing it does is seen or heard before its moment plus the delay, the show runs ahead
// of the page's clock by a bounded amount: a wait whose deadline lies less than
// RUN_AHEAD_MOST_CYCLES ahead gives the browser no turn at all, and a longer one sleeps only
// until the deadline is RUN_AHEAD_LEAST_CYCLES ahead (the show's stack is put aside meanwhile,
// page_sleep). The page so wakes the show once for every stretch of waits, not for each of them.
// A show held up for longer than the delay (a hidden tab's timers, a busy page) has the time base
// wait for it, and the trace says so with a `resync`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/frame_schedule.h"
#include "platform/host.h"
#include "platform/key_buffer.h"
#include "platform/web/page_frames.h"

namespace veldorin::platform {

class PageSpeaker final : public AudioSink {
 public:
  void generator_change(Cycles at, std::uint16_t divisor) override;
};

class WebHost final : public Host {
 public:
  // 30 ms and 10 ms, as the window's show thread keeps them: well within the output's delay.
  static constexpr Cycles RUN_AHEAD_MOST_CYCLES = GENERATOR_CLOCK_HZ * 3 / 100;
  static constexpr Cycles RUN_AHEAD_LEAST_CYCLES = GENERATOR_CLOCK_HZ / 100;

  // `start_ms` is the moment of the page's clock (performance.now) the show's time base starts
  // at; the page anchors its audio clock to the same moment, and is told when it moves (a
  // hold-up). Frames are composed into `frames`.
  WebHost(double start_ms, bool tracing, PageFrames& frames);

  Cycles now() override { return now_; }
  TimeOfDay time_of_day() override;
  KeyRead read_key() override;
  bool retrace_bit() override { return retrace_bit_at(now_); }
  bool open_display(const DisplaySource& source) override;
  void close_display() override;
  AudioSink& audio() override { return speaker_; }
  void wait(unsigned watch, Cycles wake_by) override;
  void write_console(std::string_view text) override;
  // The page is no console: the report is shown and the show ends without asking for a key.
  bool console_is_interactive() override { return false; }
  void wait_console_key() override {}
  bool tracing() const override { return tracing_; }
  void trace(std::string_view event, std::initializer_list<TraceField> fields) override;

  // From the page: a key pressed.
  void push_key(const KeyRead& key) { keys_.push(key); }

  std::int64_t start_hundredths() const { return start_hundredths_; }

 private:
  // The page's clock on the time base (which a hold-up moves).
  Cycles clock_now() const;
  double ms_of(Cycles at) const;
  void move_to(Cycles t);
  void compose_ahead(Cycles deadline);
  // Waits for `deadline`; false when a key ended the wait first.
  bool sleep_until(Cycles deadline, bool wake_on_key);

  const double first_start_ms_;
  double start_ms_;
  const std::int64_t start_hundredths_;
  const bool tracing_;
  Cycles now_ = 0;
  KeyBuffer keys_;
  PageSpeaker speaker_;
  DisplaySource source_;
  FrameSchedule frames_;
  PageFrames& page_frames_;
  std::optional<Cycles> untold_hold_up_;
};

}  // namespace veldorin::platform
