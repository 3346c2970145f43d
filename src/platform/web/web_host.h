// The web host: the show in a browser page. The show runs on the page's own thread; every wait
// of a busy loop puts the show's stack aside and gives the browser its turn until the next moment
// that matters (page_sleep), so the page stays responsive while the show runs on its own
// timebase. Frames are composed into a buffer the page draws on its own refresh; the speaker's
// timeline goes to the page's audio clock; keys come from the page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/frame_schedule.h"
#include "platform/host.h"
#include "platform/key_buffer.h"
#include "platform/late_retrace.h"

namespace veldorin::platform {

// The display as the page draws it: 64000 colour indexes, row by row from the top, and 256
// colours of 8-bit red, green and blue. `serial` counts the frames that looked different from the
// one before, across every run of the show.
struct PageFrame {
  std::int32_t serial = 0;
  std::int64_t number = -1;
  std::array<std::uint8_t, 256 * 3> colours{};
  std::array<std::uint8_t, 320 * 200> pixels{};
};

class PageSpeaker final : public AudioSink {
 public:
  void generator_change(Cycles at, std::uint16_t divisor) override;
};

class WebHost final : public Host {
 public:
  // `start_ms` is the moment of the page's clock (performance.now) the show's time base starts
  // at; the page anchors its audio clock to the same moment. Frames are composed into `frame`.
  WebHost(double start_ms, bool tracing, PageFrame& frame);

  Cycles now() override;
  TimeOfDay time_of_day() override;
  KeyRead read_key() override;
  bool retrace_bit() override;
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

 private:
  void serve_frames(Cycles t);
  void compose(std::int64_t number);
  void sleep_until(Cycles at, bool wake_on_key);

  const double start_ms_;
  const std::int64_t start_hundredths_;
  const bool tracing_;
  Cycles last_now_ = 0;
  KeyBuffer keys_;
  PageSpeaker speaker_;
  DisplaySource source_;
  bool display_open_ = false;
  FrameSchedule frames_;
  PageFrame& frame_;
  LateRetrace late_retrace_;
};

}  // namespace veldorin::platform
