// The host's side of the page's calls: the run of a show (its entry point is show/web_main.cpp),
// the keys handed to it, and the frames to draw.
#include <emscripten.h>

#include <exception>
#include <string>

#include "platform/key_translation.h"
#include "platform/web/page_bridge.h"
#include "platform/web/page_run.h"
#include "platform/web/web_host.h"

namespace {

using veldorin::platform::WebHost;

WebHost* running = nullptr;

// The frames the page draws; they keep the show's last frame after the show has ended, and the
// next run's frames follow them.
veldorin::platform::PageFrames frames;

void report(const std::string& line) {
  page_console(line.data(), line.size());
}

// Modifier bits as the page sends them.
constexpr int MOD_SHIFT = 1;
constexpr int MOD_CTRL = 2;
constexpr int MOD_ALT = 4;
constexpr int MOD_NUM_LOCK = 8;

}  // namespace

// The page's entry point hands the show to this; every run is a clean start.
int veldorin::platform::run_on_page(double start_ms, bool tracing,
                                    const std::function<int(Host&)>& program) {
  if (running != nullptr) return 1;  // one show at a time
  WebHost host(start_ms, tracing, frames);
  running = &host;
  int status = 1;
  try {
    status = program(*running);
  } catch (const std::exception& e) {
    report(std::string("internal error: ") + e.what() + "\r\n");
  } catch (...) {
    report("internal error\r\n");
  }
  running = nullptr;
  return status;
}

extern "C" {

// A key pressed on the page: its HID usage, the modifier bits and the lower-case letter the
// layout puts on the key (0 for none). Returns 0 when the press gives nothing, 1 when it gave a
// key, 2 when its text decides (the page then sends each character with web_key_text), and 3 for
// the full-screen switch, which the page keeps for itself.
EMSCRIPTEN_KEEPALIVE int web_key_press(int usage, int modifiers, int letter) {
  using namespace veldorin::platform;
  KeyModifiers mods;
  mods.shift = (modifiers & MOD_SHIFT) != 0;
  mods.ctrl = (modifiers & MOD_CTRL) != 0;
  mods.alt = (modifiers & MOD_ALT) != 0;
  mods.num_lock = (modifiers & MOD_NUM_LOCK) != 0;
  if (is_fullscreen_toggle(usage, mods)) return 3;
  const KeyPress press = key_for_press(usage, mods, static_cast<char32_t>(letter));
  if (press.kind == KeyPress::Kind::text) return 2;
  if (press.kind != KeyPress::Kind::key) return 0;
  if (running != nullptr) running->push_key(press.key);
  return 1;
}

// One character of text typed on the page (a Unicode code point).
EMSCRIPTEN_KEEPALIVE void web_key_text(int character) {
  using namespace veldorin::platform;
  const auto code = code_for_text(static_cast<char32_t>(character));
  if (code && running != nullptr) running->push_key(character_key(*code));
}

// The frames composed: the newest one's serial, and each kept frame's parts by its serial (0 or
// -1 for one no longer kept).
EMSCRIPTEN_KEEPALIVE int web_frame_newest() {
  return frames.newest();
}
EMSCRIPTEN_KEEPALIVE int web_frame_kept(int serial) {
  return frames.find(serial) != nullptr ? 1 : 0;
}
// The number of the display frame (frame k at the start of its blank) and that blank's cycle.
EMSCRIPTEN_KEEPALIVE double web_frame_number(int serial) {
  const auto* f = frames.find(serial);
  return f != nullptr ? static_cast<double>(f->number) : -1.0;
}
EMSCRIPTEN_KEEPALIVE double web_frame_cycle(int serial) {
  const auto* f = frames.find(serial);
  return f != nullptr ? static_cast<double>(f->cycle) : -1.0;
}
EMSCRIPTEN_KEEPALIVE const unsigned char* web_frame_pixels(int serial) {
  const auto* f = frames.find(serial);
  return f != nullptr ? f->pixels.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE const unsigned char* web_frame_colours(int serial) {
  const auto* f = frames.find(serial);
  return f != nullptr ? f->colours.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE const unsigned char* web_frame_changed_rows(int serial) {
  const auto* f = frames.find(serial);
  return f != nullptr ? f->changed_rows.data() : nullptr;
}
}
