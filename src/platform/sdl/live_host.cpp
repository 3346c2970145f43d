// The live host. Two threads share it: the show runs on a thread of its own and calls the Host
// functions; the process's main thread runs the window system, fills the keyboard buffer and
// presents frames. They meet only in the frame handover, the keyboard buffer, a few flags and
// the requests to open and close the window.
#include "platform/live_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/late_retrace.h"
#include "platform/sdl/console_input.h"
#include "platform/sdl/ending_signals.h"
#include "platform/sdl/frame_handover.h"
#include "platform/sdl/key_buffer.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/live_clock.h"
#include "platform/sdl/quiet_standard_error.h"
#include "platform/sdl/screen_window.h"
#include "platform/sdl/speaker_output.h"
#include "platform/sdl/window_system_guard.h"

namespace veldorin::platform {
namespace {

// How long the show may take to end after the window was closed before the process leaves
// without it; the show's own end takes a few milliseconds.
constexpr std::uint32_t END_GRACE_MS = 3000;

// How often, and how far apart, a named display is tried before the show goes on without it.
constexpr int START_TRIES = 10;
constexpr std::uint32_t START_RETRY_MS = 100;

// A program started with its standard input, output or error closed would hand those numbers to
// the first files it opens: the sleeper's wake-up counter, the window system's connection. The
// report meant for standard output would then be written into the connection and hang the show.
// A closed one reads as /dev/null instead (a closed input already counted as no input).
void open_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      ::close(null);
    }
  }
}

void say(const std::string& line) {
  std::fprintf(stderr, "veldorin: %s\n", line.c_str());
  std::fflush(stderr);
}

class LiveHost final : public Host {
 public:
  explicit LiveHost(std::function<void()> end)
      : end_(std::move(end)),
        start_hundredths_(local_hundredths_at_now()),
        stdin_redirected_(input_is_redirected(STDIN_FILENO)),
        speaker_(time_) {}

  int run(const std::function<int(Host&)>& program);
  // Ends the process by the signal that ended the show, if one did; returns otherwise.
  void end_by_signal() const { signals_.end_by_received(); }
  // From whichever thread finds the window system gone: ends the process on the spot.
  [[noreturn]] void leave_without_window_system();

  // The show's side.
  Cycles now() override {
    const Cycles t = time_.now();
    serve_frames(t);
    return t;
  }
  TimeOfDay time_of_day() override { return time_of_day_after(start_hundredths_, now()); }
  KeyRead read_key() override;
  bool retrace_bit() override;
  bool open_display(const DisplaySource& source) override;
  void close_display() override;
  AudioSink& audio() override { return speaker_; }
  void wait(unsigned watch, Cycles wake_by) override;
  void write_console(std::string_view text) override;
  bool console_is_interactive() override {
    return is_terminal(STDIN_FILENO) && is_terminal(STDOUT_FILENO);
  }
  void wait_console_key() override;

  std::string figures();

 private:
  enum class Request { none, open_window, close_window };

  // Show side.
  void serve_frames(Cycles t);
  void end_if_asked();
  bool ask_main_thread(Request request, std::string& why);
  bool key_waiting();

  // Main-thread side.
  void start_window_system();
  void serve_window_system();
  void handle(const SDL_Event& e);
  void handle_key_down(const SDL_KeyboardEvent& key);
  void handle_text(const char* text);
  void push_key(const KeyRead& key);
  void answer_request();
  void viewer_asks_to_end();
  void sound_device_lost(SDL_AudioDeviceID which);
  // From any thread: the sound stops at once, and the show ends at its next wait or key check.
  void request_end();
  void window_lost();
  void post(std::uint32_t type);
  bool next_event(SDL_Event& e);

  std::function<void()> end_;
  EndingSignals signals_;
  LiveTimeBase time_;
  std::int64_t start_hundredths_;
  const bool stdin_redirected_;
  Sleeper sleeper_;
  KeyBuffer keys_;
  FrameHandover frames_;
  SpeakerOutput speaker_;

  // Show side only.
  DisplaySource source_;
  bool display_open_ = false;
  Cycles next_compose_ = NEVER;
  bool ending_ = false;
  LateRetrace late_retrace_;
  std::int64_t missed_retrace_edges_ = 0;

  // Shared.
  std::atomic<bool> end_asked_{false};
  std::atomic<bool> show_done_{false};
  std::atomic<bool> frame_posted_{false};
  // When the first of the show's frames reached the screen, on the time base; for measurements.
  std::atomic<Cycles> first_frame_shown_{NEVER};
  std::atomic<std::int64_t> frames_shown_{0};
  bool video_ok_ = false;  // set before the show starts
  std::string video_error_;
  std::uint32_t event_base_ = 0;

  std::mutex request_mutex_;
  std::condition_variable request_answered_;
  Request request_ = Request::none;
  bool request_ok_ = false;
  std::string request_error_;

  std::mutex done_mutex_;
  std::condition_variable done_signal_;

  // Whether SDL's event queue may be posted to from a thread that does not know where the show
  // stands (the signal watcher): from the start of the window system until its shutdown.
  std::mutex events_mutex_;
  bool events_open_ = false;

  // The main thread's wait while there is no window.
  std::mutex poke_mutex_;
  std::condition_variable poke_;
  bool poked_ = false;

  // Main thread only.
  ScreenWindow window_;
  bool drop_text_ = false;
  bool window_lost_ = false;
  bool redraw_ = false;
  bool end_noted_ = false;  // the window is gone and the wait for the show's end has begun
  std::uint32_t end_asked_at_ms_ = 0;
};

// The host whose window system is served, for the window system's last call.
std::atomic<LiveHost*> serving_host{nullptr};

void window_system_gone() {
  if (LiveHost* host = serving_host.load()) host->leave_without_window_system();
}

// The events the show's thread posts to the main thread.
enum : std::uint32_t {
  EVENT_REQUEST = 0,
  EVENT_FRAME = 1,
  EVENT_DONE = 2,
  EVENT_END = 3,  // only wakes the main thread: the show was asked to end from another one
  EVENT_COUNT = 4
};

int LiveHost::run(const std::function<int(Host&)>& program) {
  // SDL's own handlers would turn the signals into a plain request to quit; ours end the process
  // by the signal once the show has ended.
  signals_.watch([this] { request_end(); });
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "Veldorin");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Veldorin");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Veldorin");
  start_window_system();
  std::string why;
  if (!speaker_.open(why)) say("no sound (" + why + "); the show goes on in silence");

  int status = 0;
  std::thread show([&] {
    make_thread_sleeps_precise();
    // On a busy machine a show thread that waits its turn behind others misses the frames and
    // tones it waits for. Where the system allows it, it goes before the ordinary threads; it
    // sleeps nearly all the time, so this costs them next to nothing.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    try {
      status = program(*this);
    } catch (const std::exception& e) {
      say(std::string("internal error: ") + e.what());
      status = 1;
    } catch (...) {
      say("internal error");
      status = 1;
    }
    {
      const std::lock_guard lock(done_mutex_);
      show_done_ = true;
    }
    done_signal_.notify_all();
    if (video_ok_) post(EVENT_DONE);
  });

  if (video_ok_) {
    make_thread_yield_to_others();
    serve_window_system();
  } else {
    std::unique_lock lock(done_mutex_);
    done_signal_.wait(lock, [&] { return show_done_.load(); });
  }
  show.join();
  {
    const std::lock_guard lock(events_mutex_);
    events_open_ = false;
  }
  window_.close();
  speaker_.close();
  // After a window destroyed from outside, the window system may still hold errors about it for
  // SDL's other connections, which it would report on the way out as fatal; the process ends
  // without that farewell and the system closes the connections.
  if (!window_lost_) SDL_Quit();
  serving_host = nullptr;
  return status;
}

// Starts SDL's video on a window system a viewer can see. False with the reason otherwise.
bool start_visible_video(std::string& why) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
    return false;
  }
  // Without a window system SDL falls back to drivers that draw into memory; a viewer would see
  // nothing, so they count as no display unless asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool invisible = driver == "offscreen" || driver == "dummy" || driver == "evdev";
  if (invisible && (asked == nullptr || driver != asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    why = "no window system was found";
    return false;
  }
  return true;
}

bool display_is_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = SDL_getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

void LiveHost::start_window_system() {
  const QuietStandardError quiet;
  serving_host = this;
  prepare_window_system(&window_system_gone);
  // A busy window system may turn a connection away and take the next one (SDL connects, lets go
  // and connects again as it starts). A display that is named is therefore tried a few more times
  // before the show goes on without it; without one the answer is final.
  int tries_left = display_is_named() ? START_TRIES : 1;
  while (!start_visible_video(video_error_)) {
    if (--tries_left == 0) return;
    SDL_Delay(START_RETRY_MS);
  }
  event_base_ = SDL_RegisterEvents(EVENT_COUNT);
  if (event_base_ == static_cast<std::uint32_t>(-1)) {
    video_error_ = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return;
  }
  video_ok_ = true;
  guard_window_system();
  const std::lock_guard lock(events_mutex_);
  events_open_ = true;
}

// ---- The show's side ----

void LiveHost::serve_frames(Cycles t) {
  if (!display_open_ || t < next_compose_) return;
  // The latest frame whose blank has begun; frames the show was too busy to see are skipped.
  const std::int64_t frame = first_frame_at_or_after(t + 1) - 1;
  if (frames_.compose(source_, frame) && !frame_posted_.exchange(true)) post(EVENT_FRAME);
  next_compose_ = blank_start_cycle(frame + 1);
}

void LiveHost::end_if_asked() {
  if (!end_asked_ || ending_) return;
  ending_ = true;
  if (end_) end_();
}

KeyRead LiveHost::read_key() {
  serve_frames(time_.now());
  end_if_asked();
  if (end_asked_) {
    KeyRead end;
    end.status = KeyRead::Status::end_of_input;
    return end;
  }
  if (stdin_redirected_) return read_input_byte(STDIN_FILENO);
  if (auto key = keys_.pop()) return *key;
  return {};
}

bool LiveHost::retrace_bit() {
  return late_retrace_.bit_at(now());
}

bool LiveHost::key_waiting() {
  return !stdin_redirected_ && !keys_.empty();
}

void LiveHost::wait(unsigned watch, Cycles wake_by) {
  Cycles t = now();
  end_if_asked();
  Cycles deadline = wake_by;
  if (watch & WATCH_CLOCK) deadline = std::min(deadline, next_tick_after(t));
  const Cycles retrace_edge = (watch & WATCH_RETRACE) ? next_retrace_edge_after(t) : NEVER;
  deadline = std::min(deadline, retrace_edge);
  late_retrace_.forget();
  const bool keys = (watch & WATCH_KEYS) != 0;
  if (keys && key_waiting()) return;
  const int input_fd = keys && stdin_redirected_ ? STDIN_FILENO : -1;
  while (t < deadline) {
    // Frames are composed on their own while the show sleeps; only the caller's moment itself
    // needs the precise end of a sleep.
    const bool for_frame = display_open_ && next_compose_ < deadline;
    const Cycles until = for_frame ? next_compose_ : deadline;
    const Sleeper::Woke woke = sleeper_.sleep_until(time_.moment_of(until), !for_frame, input_fd);
    t = now();
    end_if_asked();
    if (woke == Sleeper::Woke::by_input) return;
    if (woke == Sleeper::Woke::by_wake && (end_asked_ || (keys && key_waiting()))) return;
  }
  if (deadline == retrace_edge && late_retrace_.note_wake(retrace_edge, t)) ++missed_retrace_edges_;
}

bool LiveHost::open_display(const DisplaySource& source) {
  if (!video_ok_) {
    say("cannot open the window: no display is available (" + video_error_ + ")");
    return false;
  }
  std::string why;
  if (!ask_main_thread(Request::open_window, why)) {
    say(why);
    return false;
  }
  source_ = source;
  frames_.forget_last();
  display_open_ = true;
  next_compose_ = blank_start_cycle(first_frame_at_or_after(time_.now()));
  return true;
}

void LiveHost::close_display() {
  if (!display_open_) return;
  display_open_ = false;
  source_ = {};
  std::string why;
  ask_main_thread(Request::close_window, why);
}

bool LiveHost::ask_main_thread(Request request, std::string& why) {
  std::unique_lock lock(request_mutex_);
  request_ = request;
  post(EVENT_REQUEST);
  request_answered_.wait(lock, [&] { return request_ == Request::none; });
  why = request_error_;
  return request_ok_;
}

void LiveHost::write_console(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void LiveHost::wait_console_key() {
  // A key from the window or from the terminal answers; keys typed before do not.
  keys_.clear();
  std::optional<SingleKeyTerminal> terminal;
  if (is_terminal(STDIN_FILENO)) {
    terminal.emplace(STDIN_FILENO);
    terminal->discard_typed();
  }
  for (;;) {
    if (end_asked_) return;
    if (keys_.pop()) return;
    if (terminal && terminal->take_key()) return;
    sleeper_.sleep_until(SteadyTime::max(), false, terminal ? STDIN_FILENO : -1);
  }
}

std::string LiveHost::figures() {
  char waits[300];
  std::snprintf(waits, sizeof waits,
                "waits: sleeps end %.3f ms early and spin the rest; %lld retrace edges slept "
                "through\n",
                static_cast<double>(sleeper_.learnt_lateness().count()) / 1e6,
                static_cast<long long>(missed_retrace_edges_));
  const Cycles shown = first_frame_shown_;
  if (shown != NEVER) {
    std::snprintf(waits + std::strlen(waits), sizeof waits - std::strlen(waits),
                  "window: the first frame was presented %.1f ms after the host started; %lld "
                  "frames presented\n",
                  static_cast<double>(shown) * 1000.0 / GENERATOR_CLOCK_HZ,
                  static_cast<long long>(frames_shown_.load()));
  }
  const SpeakerOutput::Figures f = speaker_.figures();
  if (f.rate_hz == 0) return std::string(waits) + "sound: no output\n";
  char line[400];
  std::snprintf(
      line, sizeof line,
      "sound: %d Hz in periods of %d samples; samples leave %.1f ms (%.1f..%.1f) behind the "
      "time base; %lld late changes (latest %.2f ms); %lld samples dropped, %lld "
      "repeated, %lld restarts; heard %.1f ms behind, the card at %.4f of the time base's pace",
      f.rate_hz, f.period_samples, f.behind_ms, f.behind_min_ms, f.behind_max_ms,
      static_cast<long long>(f.late_changes), f.latest_change_ms,
      static_cast<long long>(f.samples_dropped), static_cast<long long>(f.samples_repeated),
      static_cast<long long>(f.resyncs), f.delay_ms, f.card_pace);
  return std::string(waits) + line + "\n";
}

// ---- The main thread's side ----

void LiveHost::post(std::uint32_t type) {
  SDL_Event e{};
  e.type = event_base_ + type;
  SDL_PushEvent(&e);
  {
    const std::lock_guard lock(poke_mutex_);
    poked_ = true;
  }
  poke_.notify_one();
}

bool LiveHost::next_event(SDL_Event& e) {
  if (window_.is_open()) {
    return end_asked_ ? SDL_WaitEventTimeout(&e, 100) != 0 : SDL_WaitEvent(&e) != 0;
  }
  // Without a window SDL can only wait by polling every millisecond; the show's posts wake this
  // wait instead, and a look every 100 ms serves what else comes (a signal to end).
  if (SDL_PollEvent(&e)) return true;
  std::unique_lock lock(poke_mutex_);
  poke_.wait_for(lock, std::chrono::milliseconds(100), [&] { return poked_ || show_done_; });
  poked_ = false;
  lock.unlock();
  return SDL_PollEvent(&e) != 0;
}

void LiveHost::serve_window_system() {
  while (!show_done_) {
    SDL_Event e;
    if (next_event(e)) {
      handle(e);
      while (SDL_PollEvent(&e)) handle(e);
    }
    if (end_asked_ && !end_noted_) viewer_asks_to_end();
    if (window_.is_open() && window_reported_missing(window_.sdl_window())) window_lost();
    if (end_noted_ && !show_done_ && SDL_GetTicks() - end_asked_at_ms_ > END_GRACE_MS) {
      say("the show did not stop when it was asked to end; leaving without it");
      std::fflush(stdout);
      signals_.end_by_received();
      std::_Exit(0);
    }
    if (window_.is_shown()) {
      bool new_frame = false;
      if (const ComposedFrame* frame = frames_.take_latest()) {
        window_.show_frame(*frame);
        redraw_ = true;
        new_frame = true;
      }
      if (redraw_ && !end_asked_) {
        window_.present();
        if (new_frame) {
          if (first_frame_shown_ == NEVER) first_frame_shown_ = time_.now();
          ++frames_shown_;
        }
      }
    }
    redraw_ = false;
  }
}

void LiveHost::handle(const SDL_Event& e) {
  if (e.type >= event_base_ && e.type < event_base_ + EVENT_COUNT) {
    if (e.type == event_base_ + EVENT_REQUEST) answer_request();
    if (e.type == event_base_ + EVENT_FRAME) frame_posted_ = false;
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      viewer_asks_to_end();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        viewer_asks_to_end();
      } else {
        window_.window_event(e.window);
        redraw_ = true;
      }
      break;
    case SDL_SYSWMEVENT:
      if (window_destroyed(e, window_.sdl_window())) window_lost();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      redraw_ = true;
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (e.adevice.iscapture == 0) sound_device_lost(e.adevice.which);
      break;
    case SDL_KEYDOWN:
      handle_key_down(e.key);
      break;
    case SDL_TEXTINPUT:
      handle_text(e.text.text);
      break;
    default:
      break;
  }
}

void LiveHost::handle_key_down(const SDL_KeyboardEvent& key) {
  const Uint16 m = key.keysym.mod;
  KeyModifiers mods;
  mods.shift = (m & KMOD_SHIFT) != 0;
  mods.ctrl = (m & KMOD_CTRL) != 0;
  mods.alt = (m & KMOD_LALT) != 0;
  mods.num_lock = (m & KMOD_NUM) != 0;
  const int usage = static_cast<int>(key.keysym.scancode);
  if (is_fullscreen_toggle(usage, mods)) {
    // The window keeps these keys; holding one down does not flip the screen back and forth.
    drop_text_ = true;
    if (!key.repeat) window_.toggle_fullscreen();
    return;
  }
  const SDL_Keycode sym = key.keysym.sym;
  const char32_t letter = sym >= 'a' && sym <= 'z' ? static_cast<char32_t>(sym) : 0;
  const KeyPress press = key_for_press(usage, mods, letter);
  drop_text_ = press.kind != KeyPress::Kind::text;
  if (press.kind == KeyPress::Kind::key) push_key(press.key);
}

void LiveHost::handle_text(const char* text) {
  // The text of a key press that already gave its key (or nothing) is not a second key.
  if (drop_text_) {
    drop_text_ = false;
    return;
  }
  for (const char32_t c : decode_utf8(text)) {
    if (const auto code = code_for_text(c)) push_key(character_key(*code));
  }
}

void LiveHost::push_key(const KeyRead& key) {
  keys_.push(key);
  sleeper_.wake();
}

void LiveHost::answer_request() {
  std::unique_lock lock(request_mutex_);
  if (request_ == Request::none) return;
  request_ok_ = true;
  request_error_.clear();
  if (request_ == Request::open_window) {
    request_ok_ = window_.open(request_error_);
    redraw_ = true;
  } else {
    window_.hide();
  }
  request_ = Request::none;
  lock.unlock();
  request_answered_.notify_all();
}

void LiveHost::viewer_asks_to_end() {
  request_end();
  if (end_noted_) return;
  // The sound and the window go at once; the show ends in its own order right after.
  end_noted_ = true;
  speaker_.mute();
  window_.hide();
  end_asked_at_ms_ = SDL_GetTicks();
}

void LiveHost::request_end() {
  if (end_asked_.exchange(true)) return;
  speaker_.silence();
  sleeper_.wake();
  // The main thread takes the window away; SDL is woken only while it is there to be woken.
  const std::lock_guard lock(events_mutex_);
  if (events_open_) post(EVENT_END);
}

void LiveHost::leave_without_window_system() {
  // Nothing of the window can be reached any more, nor the show's own end, which goes through
  // the window: the sound stops, the terminal gets its modes back and the process ends here, as
  // the show would have ended had the window been closed.
  speaker_.silence();
  restore_terminal_at_once();
  say("the connection to the window system was lost; the show ends");
  std::fflush(stdout);
  signals_.end_by_received();
  std::_Exit(0);
}

void LiveHost::sound_device_lost(SDL_AudioDeviceID which) {
  if (speaker_.lose(which)) say("the sound device was lost; the show goes on in silence");
}

void LiveHost::window_lost() {
  // Nothing of the window is left to draw on: what SDL holds of it goes too, so that nothing more
  // is sent to it.
  window_lost_ = true;
  viewer_asks_to_end();
  window_.close();
}

}  // namespace

int run_on_live_host(const std::function<int(Host&)>& program, const std::function<void()>& end,
                     const LiveOptions& /*options*/) {
  open_standard_descriptors();
  LiveHost host(end);
  const int status = host.run(program);
  // Everything is closed and the terminal is as it was: now the process ends as the signal that
  // asked it to would have ended it.
  host.end_by_signal();
  return status;
}

std::string live_host_figures(Host& host) {
  if (auto* live = dynamic_cast<LiveHost*>(&host)) return live->figures();
  return {};
}

}  // namespace veldorin::platform
