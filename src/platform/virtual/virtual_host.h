// The virtual host: the same show on a simulated clock, deterministic and as fast as the machine
// allows. Time advances only when the show waits, straight to the next moment that can change what
// the waiting loop watches. The time of day at start can be set, keys are scripted at show times,
// and every composed frame can be observed.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/frame_schedule.h"
#include "platform/host.h"
#include "platform/key_buffer.h"

namespace veldorin::platform {

// A change of the generator as the sequencer fixed it.
struct GeneratorChange {
  Cycles at;
  std::uint16_t divisor;  // 0: off
};

// Records the speaker's timeline for rendering to sound afterwards. The show gives its changes on
// the time base of its run; the timeline is the recording's, which goes on across the runs of a
// looping show.
class RecordingSink : public AudioSink {
 public:
  void generator_change(Cycles at, std::uint16_t divisor) override;
  const std::vector<GeneratorChange>& timeline() const { return timeline_; }
  void set_run_start(Cycles start) { run_start_ = start; }
  // Whether the whole timeline is kept (the default): a run that makes no sound from it keeps
  // only the last change, which is all a new change is measured against, so that a long --loop
  // stays in bounded memory.
  void keep_timeline(bool keep) { keep_ = keep; }

 private:
  std::vector<GeneratorChange> timeline_;
  bool keep_ = true;
  Cycles run_start_ = 0;
};

// Thrown when the show would wait with nothing that could ever wake it, or past the time limit.
struct VirtualStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class VirtualHost : public Host {
 public:
  // A composed frame: its number, the cycle it was composed at, and the display as it stood.
  using FrameListener = std::function<void(std::int64_t frame, Cycles at, const DisplaySource&)>;

  VirtualHost();

  // Start of the show's time of day, in hundredths since midnight (default 20:00:00.00).
  void set_start_time(std::int64_t hundredths) {
    start_hundredths_ = hundredths;
    run_start_hundredths_ = hundredths;
  }
  // A key pressed at the given cycle: one character code, or 0 and a scan code. It goes into the
  // same 15-key buffer as the window's keys: pressed while the buffer is full, it is lost.
  void add_key(Cycles at, std::uint8_t code, std::uint8_t scan = 0);
  // Standard input redirected from these bytes: read_key takes them one by one.
  void redirect_stdin(std::vector<std::uint8_t> bytes);
  // Standard input and output both at an interactive console (the fatal report's key prompt).
  void set_console_interactive(bool interactive) { interactive_ = interactive; }
  // The console's text goes here as well as being kept (default: kept only).
  void set_console_stream(std::ostream* out) { console_stream_ = out; }
  const std::string& console_output() const { return console_; }
  // JSON lines, one event per line.
  void set_trace_stream(std::ostream* out) { trace_stream_ = out; }
  void set_frame_listener(FrameListener listener) { frame_listener_ = std::move(listener); }
  // The show may not wait past this cycle (default: one hour of show time).
  void set_time_limit(Cycles limit) { time_limit_ = limit; }

  // The recording's own time, which goes on across the runs of a looping show: the keys, the
  // time limit, the frames and the sound are on it. now() is the present run's time base, which
  // starts at run_start() of it.
  Cycles timeline_now() const { return now_; }
  Cycles run_start() const { return run_start_; }
  std::int64_t runs() const { return runs_; }

  const RecordingSink& recording() const { return sink_; }
  // See RecordingSink::keep_timeline.
  void keep_sound_timeline(bool keep) { sink_.keep_timeline(keep); }
  bool display_open() const { return display_open_; }
  int display_opens() const { return display_opens_; }
  std::int64_t frames_composed() const { return frames_composed_; }
  // How many times the show waited; a measure of how much work the virtual clock saved.
  std::int64_t waits() const { return waits_; }

  Cycles now() override { return now_ - run_start_; }
  TimeOfDay time_of_day() override;
  KeyRead read_key() override;
  bool retrace_bit() override;
  bool open_display(const DisplaySource& source) override;
  void close_display() override;
  AudioSink& audio() override { return sink_; }
  void wait(unsigned watch, Cycles wake_by) override;
  void write_console(std::string_view text) override;
  bool console_is_interactive() override { return interactive_; }
  void wait_console_key() override;
  bool start_next_run() override;
  bool tracing() const override { return trace_stream_ != nullptr; }
  void trace(std::string_view event, std::initializer_list<TraceField> fields) override;

 private:
  struct PendingKey {
    Cycles at;
    KeyRead key;
  };
  void advance_to(Cycles target);
  Cycles next_key_after(Cycles at) const;
  // The scripted keys pressed by now go into the buffer, in the order pressed. Only a read takes
  // keys out, so pressing them when the show next reads one fills the buffer as pressing each at
  // its moment would.
  void press_due_keys();

  Cycles now_ = 0;  // on the recording's timeline
  Cycles run_start_ = 0;
  std::int64_t runs_ = 1;
  Cycles time_limit_;
  std::int64_t start_hundredths_ = 20LL * 3600 * 100;
  std::int64_t run_start_hundredths_ = start_hundredths_;
  std::deque<PendingKey> keys_;  // scripted, not yet pressed; in the order pressed
  KeyBuffer buffer_;             // pressed, not yet read
  bool stdin_redirected_ = false;
  std::vector<std::uint8_t> stdin_bytes_;
  std::size_t stdin_pos_ = 0;
  bool interactive_ = false;
  std::string console_;
  std::ostream* console_stream_ = nullptr;
  std::ostream* trace_stream_ = nullptr;
  FrameListener frame_listener_;
  DisplaySource source_;
  bool display_open_ = false;
  int display_opens_ = 0;
  FrameSchedule frames_;  // on the run's time base
  std::int64_t frames_composed_ = 0;
  std::int64_t waits_ = 0;
  RecordingSink sink_;
};

// "HH:MM:SS.cc" (the hundredths optional) to hundredths since midnight; -1 when malformed.
std::int64_t parse_time_of_day(const std::string& text);

}  // namespace veldorin::platform
