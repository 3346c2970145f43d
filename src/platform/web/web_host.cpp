#include "platform/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/trace_line.h"
#include "platform/wait_deadline.h"
#include "platform/web/page_bridge.h"

namespace veldorin::platform {
namespace {

constexpr double CYCLES_PER_MS = static_cast<double>(GENERATOR_CLOCK_HZ) / 1000.0;

}  // namespace

void PageSpeaker::generator_change(Cycles at, std::uint16_t divisor) {
  page_tone(static_cast<double>(at), divisor);
}

WebHost::WebHost(double start_ms, bool tracing, PageFrame& frame)
    : start_ms_(start_ms),
      start_hundredths_(static_cast<std::int64_t>(page_local_hundredths())),
      tracing_(tracing),
      frame_(frame) {}

Cycles WebHost::now() {
  const double elapsed_ms = emscripten_get_now() - start_ms_;
  const auto t = static_cast<Cycles>(std::floor(std::max(0.0, elapsed_ms) * CYCLES_PER_MS));
  // The page's clock does not go back, but its readings may be coarsened; the time base never
  // goes back either way.
  last_now_ = std::max(last_now_, t);
  serve_frames(last_now_);
  return last_now_;
}

TimeOfDay WebHost::time_of_day() {
  return time_of_day_after(start_hundredths_, now());
}

KeyRead WebHost::read_key() {
  now();
  if (auto key = keys_.pop()) return *key;
  return {};
}

bool WebHost::retrace_bit() {
  return late_retrace_.bit_at(now());
}

bool WebHost::open_display(const DisplaySource& source) {
  source_ = source;
  display_open_ = true;
  frames_.start_at(now());
  return true;
}

void WebHost::close_display() {
  if (!display_open_) return;
  display_open_ = false;
  source_ = {};
  frames_.stop();
}

void WebHost::serve_frames(Cycles t) {
  if (!display_open_) return;
  if (const auto frame = frames_.take_begun(t)) compose(*frame);
}

void WebHost::compose(std::int64_t number) {
  std::array<std::uint8_t, 256 * 3> colours;
  for (std::size_t i = 0; i < 256; ++i) {
    for (std::size_t c = 0; c < 3; ++c)
      colours[i * 3 + c] = expand_component(source_.registers[i][c]);
  }
  frame_.number = number;
  // An unchanged screen costs the page nothing: it redraws only when the serial moves.
  const bool same = colours == frame_.colours &&
                    std::memcmp(frame_.pixels.data(), source_.pixels, frame_.pixels.size()) == 0;
  if (same && frame_.serial != 0) return;
  frame_.colours = colours;
  std::memcpy(frame_.pixels.data(), source_.pixels, frame_.pixels.size());
  ++frame_.serial;
}

void WebHost::sleep_until(Cycles at, bool wake_on_key) {
  const double ms = start_ms_ + static_cast<double>(at) / CYCLES_PER_MS - emscripten_get_now();
  page_sleep(ms, wake_on_key ? 1 : 0);
}

void WebHost::wait(unsigned watch, Cycles wake_by) {
  Cycles t = now();
  const Cycles deadline = wait_deadline(watch, t, wake_by);
  const Cycles retrace_edge = (watch & WATCH_RETRACE) ? next_retrace_edge_after(t) : NEVER;
  late_retrace_.forget();
  const bool keys = (watch & WATCH_KEYS) != 0;
  if (keys && !keys_.empty()) return;
  while (t < deadline) {
    // Frames are composed while the show sleeps, at the start of each frame's blank.
    sleep_until(std::min(frames_.next_blank(), deadline), keys);
    t = now();
    if (keys && !keys_.empty()) return;
  }
  if (deadline == retrace_edge) late_retrace_.note_wake(retrace_edge, t);
}

void WebHost::write_console(std::string_view text) {
  page_console(text.data(), text.size());
}

void WebHost::trace(std::string_view event, std::initializer_list<TraceField> fields) {
  if (!tracing_) return;
  const std::string line = trace_line(now(), event, fields);
  page_trace(line.data(), line.size());
}

}  // namespace veldorin::platform
