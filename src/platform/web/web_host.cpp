#include "platform/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/output_delay.h"
#include "platform/trace_line.h"
#include "platform/wait_deadline.h"
#include "platform/web/page_bridge.h"

namespace veldorin::platform {
namespace {

// With the 1193180 Hz clock this is 1193.18, so 10 ms after the start now() gives 11931, rounded
// down.
constexpr double CYCLES_PER_MS = static_cast<double>(GENERATOR_CLOCK_HZ) / 1000.0;

}  // namespace

void PageSpeaker::generator_change(Cycles at, std::uint16_t divisor) {
  // A double holds whole cycle numbers exactly up to 2^53, so the conversion does not shift the
  // change.
  page_tone(static_cast<double>(at), divisor);
}

WebHost::WebHost(double start_ms, bool tracing, PageFrames& frames)
    : first_start_ms_(start_ms),
      start_ms_(start_ms),
      start_hundredths_(static_cast<std::int64_t>(page_local_hundredths())),
      tracing_(tracing),
      page_frames_(frames) {}

Cycles WebHost::clock_now() const {
  const double elapsed_ms = emscripten_get_now() - start_ms_;
  return static_cast<Cycles>(std::floor(elapsed_ms * CYCLES_PER_MS));
}

double WebHost::ms_of(Cycles at) const {
  return start_ms_ + static_cast<double>(at) / CYCLES_PER_MS;
}

TimeOfDay WebHost::time_of_day() {
  return time_of_day_after(start_hundredths_, now_);
}

KeyRead WebHost::read_key() {
  if (auto key = keys_.pop()) return *key;
  return {};
}

bool WebHost::open_display(const DisplaySource& source) {
  source_ = source;
  frames_.start_at(now_);
  return true;
}

void WebHost::close_display() {
  // The page keeps the last picture; no frame is composed from here on.
  source_ = {};
  frames_.stop();
}

void WebHost::move_to(Cycles t) {
  if (t <= now_) return;
  now_ = t;
  // The display as the show left it is what every blank it passed shows; the first of them is
  // where a change appears.
  if (const auto frame = frames_.take_begun(now_)) {
    if (page_frames_.compose(source_, *frame, blank_start_cycle(*frame))) {
      page_frame(page_frames_.newest());
    }
  }
}

void WebHost::compose_ahead(Cycles deadline) {
  // Nothing the show draws changes while it sleeps: the first blank the sleep reaches shows the
  // display as it stands, and the page may have that frame before its moment. Should a key wake
  // the show earlier and it draw, the frame is composed again at the blank, and the page takes
  // the newer of the two.
  const Cycles blank = frames_.next_blank();
  if (blank == NEVER || blank > deadline) return;
  if (page_frames_.compose(source_, first_frame_at_or_after(blank), blank)) {
    page_frame(page_frames_.newest());
  }
}

bool WebHost::sleep_until(Cycles deadline, bool wake_on_key) {
  const Cycles base = clock_now();
  if (deadline != NEVER && deadline - base <= RUN_AHEAD_MOST_CYCLES) {
    move_to(deadline);
    return true;
  }
  compose_ahead(deadline);
  const double until_ms = deadline == NEVER ? -1.0 : ms_of(deadline - RUN_AHEAD_LEAST_CYCLES);
  const bool by_key = page_sleep(until_ms, wake_on_key ? 1 : 0) != 0;
  const Cycles woke_at = clock_now();
  if (by_key) {
    // The key is taken up at the page clock's moment, unless the show had run ahead of it.
    move_to(std::min(deadline, std::max(woke_at, now_)));
    return false;
  }
  const Cycles behind = woke_at - deadline;
  if (behind > LIVE_OUTPUT_DELAY_CYCLES) {
    // Held up for longer than the output can cover: the time base waits for the show, and the
    // page's picture and sound follow it.
    start_ms_ += static_cast<double>(behind) / CYCLES_PER_MS;
    page_time_base(start_ms_, static_cast<double>(deadline));
    untold_hold_up_ = behind;
  }
  move_to(deadline);
  return true;
}

void WebHost::wait(unsigned watch, Cycles wake_by) {
  const Cycles deadline = wait_deadline(watch, now_, wake_by);
  const bool keys = (watch & WATCH_KEYS) != 0;
  if (keys && !keys_.empty()) return;
  while (now_ < deadline) {
    const bool on_time = sleep_until(deadline, keys);
    if (untold_hold_up_) {
      const Cycles cycles = *untold_hold_up_;
      untold_hold_up_.reset();
      trace("resync", {{"cycles", std::int64_t{cycles}}});
    }
    if (!on_time && !keys_.empty()) return;
  }
}

void WebHost::write_console(std::string_view text) {
  page_console(text.data(), text.size());
}

void WebHost::trace(std::string_view event, std::initializer_list<TraceField> fields) {
  if (!tracing_) return;
  const double wall_ms = std::max(emscripten_get_now(), ms_of(now_)) - first_start_ms_;
  const std::string line = trace_line(now_, event, fields, wall_ms / 1000.0);
  page_trace(line.data(), line.size());
}

}  // namespace veldorin::platform
