#include "platform/sdl/window_pump.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/key_translation.h"
#include "platform/output_delay.h"
#include "platform/sdl/console_input.h"
#include "platform/sdl/quiet_standard_error.h"
#include "platform/sdl/trace_writer.h"
#include "platform/sdl/window_system_guard.h"

namespace veldorin::platform {
namespace {

// How long the show may take to end after the window was closed before the process leaves
// without it; the show's own end takes a few milliseconds.
constexpr std::uint32_t END_GRACE_MS = 3000;

// How often, and how far apart, a named display is tried before the show goes on without it.
constexpr int START_TRIES = 10;
constexpr std::uint32_t START_RETRY_MS = 100;

// While the show is asked to end, the window's thread looks this often whether it has.
constexpr int ENDING_LOOK_MS = 100;

// The longest the window's thread sleeps: what SDL's own threads post (a sound device lost) is
// served at least this often, and the window system's screen saver kept away.
constexpr int LONGEST_SLEEP_MS = 1000;

// Drawing a frame is learnt to take at most this long; beyond it the frame is simply late.
constexpr Cycles MOST_DRAW_CYCLES = GENERATOR_CLOCK_HZ / 100;
// Presented at the display's refreshes, the picture is sent at least this long before the refresh
// it is for, besides the time drawing it takes.
constexpr Cycles PACED_MARGIN_CYCLES = GENERATOR_CLOCK_HZ / 500;
// A wake-up for the refresh before is set this long after it, so as to come after it.
constexpr Cycles PACED_AFTER_REFRESH_CYCLES = GENERATOR_CLOCK_HZ / 1000;

void say(const char* line) {
  std::fprintf(stderr, "veldorin: %s\n", line);
  std::fflush(stderr);
}

// The pump whose window system is served, for the window system's last call.
std::atomic<WindowPump*> serving_pump{nullptr};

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

}  // namespace

WindowPump::WindowPump(PumpLinks links) : links_(std::move(links)) {
  wait_.also_wake_for(
      [this] { return window_.paced() && window_.x_present().completions_queued(); });
}

WindowPump::~WindowPump() {
  if (serving_pump.load() == this) serving_pump = nullptr;
}

void WindowPump::window_system_gone() {
  if (WindowPump* pump = serving_pump.load()) pump->leave_without_window_system();
}

bool WindowPump::start(std::string& why) {
  const QuietStandardError quiet;
  serving_pump = this;
  prepare_window_system(&window_system_gone);
  // A busy window system may turn a connection away and take the next one (SDL connects, lets go
  // and connects again as it starts). A display that is named is therefore tried a few more times
  // before the show goes on without it; without one the answer is final.
  int tries_left = display_is_named() ? START_TRIES : 1;
  while (!start_visible_video(why)) {
    if (--tries_left == 0) return false;
    SDL_Delay(START_RETRY_MS);
  }
  event_base_ = SDL_RegisterEvents(static_cast<int>(Wake::count));
  if (event_base_ == static_cast<std::uint32_t>(-1)) {
    why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  guard_window_system();
  const std::lock_guard lock(events_mutex_);
  events_open_ = true;
  return true;
}

void WindowPump::stop() {
  {
    const std::lock_guard lock(events_mutex_);
    events_open_ = false;
  }
  window_.close();
}

bool WindowPump::quit_allowed() const {
  return !window_lost_;
}

void WindowPump::wake(Wake what) {
  {
    // SDL is woken only while it is there to be woken.
    const std::lock_guard lock(events_mutex_);
    if (!events_open_) return;
    SDL_Event e{};
    e.type = event_base_ + static_cast<std::uint32_t>(what);
    SDL_PushEvent(&e);
  }
  {
    const std::lock_guard lock(poke_mutex_);
    poked_ = true;
  }
  poke_.notify_one();
  wait_.wake();
}

void WindowPump::frame_waiting(Cycles cycle) {
  // Read after the frame was handed over: a window's thread that leaves its own wait at this
  // moment looks for frames after it said so, and finds this one.
  if (cycle == NEVER) return;  // taken already
  if (present_outstanding_) return;
  if (!timed_wake_) {
    wake(Wake::frame);
    return;
  }
  const Cycles due = cycle + LIVE_OUTPUT_DELAY_CYCLES;
  const Cycles origin = refresh_origin_;
  const std::int64_t period = refresh_period_millicycles_;
  if (origin == NEVER || period <= 0) {
    wait_.wake_at(links_.time.moment_of(due - draw_cycles_));
    return;
  }
  // At the display's refreshes the picture goes to the server just after the refresh before the
  // one that shows the frame (present_paced works that out exactly once awake).
  const std::int64_t n = (std::max<Cycles>(due - origin, 0) * 1000 + period - 1) / period;
  const Cycles draw_at = origin + (n - 1) * period / 1000 + PACED_AFTER_REFRESH_CYCLES;
  wait_.wake_at(links_.time.moment_of(draw_at));
}

int WindowPump::timeout_ms() {
  int timeout = -1;
  if (links_.end_asked) timeout = ENDING_LOOK_MS;
  if (const int pointer = pointer_.timeout_ms(SDL_GetTicks()); pointer >= 0) {
    timeout = timeout < 0 ? pointer : std::min(timeout, pointer);
  }
  if (window_.paced() || window_.vsynced()) {
    // The picture is drawn when present_paced() said; a present on its way is followed by the
    // display's word that it was shown, which wakes the thread.
    if (paced_draw_at_ == NEVER) return timeout;
    const auto left = links_.time.moment_of(paced_draw_at_) - std::chrono::steady_clock::now();
    if (left <= SteadyTime::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    const int until_draw = static_cast<int>(std::min<std::int64_t>(ms, 1000));
    return timeout < 0 ? until_draw : std::min(timeout, until_draw);
  }
  if (redraw_) return 0;
  if (!window_.is_shown()) return timeout;
  const Cycles next = links_.frames.next_cycle();
  if (next == NEVER) return timeout;
  // The frame is drawn early by as long as drawing takes, so that it is on the screen at its
  // moment.
  const SteadyTime moment = links_.time.moment_of(next + LIVE_OUTPUT_DELAY_CYCLES - draw_cycles_);
  const auto left = moment - std::chrono::steady_clock::now();
  if (left <= SteadyTime::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  const int until_frame = static_cast<int>(std::min<std::int64_t>(ms, 1000));
  return timeout < 0 ? until_frame : std::min(timeout, until_frame);
}

bool WindowPump::next_event(SDL_Event& e, int timeout) {
  if (window_.is_open()) {
    return timeout < 0 ? SDL_WaitEvent(&e) != 0 : SDL_WaitEventTimeout(&e, timeout) != 0;
  }
  // Without a window SDL can only wait by polling every millisecond; the show's wake-ups end this
  // wait instead, and a look every 100 ms serves what else comes (a signal to end).
  if (SDL_PollEvent(&e)) return true;
  std::unique_lock lock(poke_mutex_);
  const auto most = std::chrono::milliseconds(timeout < 0 ? ENDING_LOOK_MS : timeout);
  poke_.wait_for(lock, most, [&] { return poked_ || links_.show_done.load(); });
  poked_ = false;
  lock.unlock();
  return SDL_PollEvent(&e) != 0;
}

void WindowPump::run() {
  bool pump = true;
  while (!links_.show_done) {
    if (!own_wait()) {
      SDL_Event e;
      if (next_event(e, timeout_ms())) {
        handle(e);
        while (SDL_PollEvent(&e)) handle(e);
      }
      look_after_window();
      present_due();
      continue;
    }
    // A frame is presented first, and the window system's events are looked for after it: the
    // wait for the window system to take the frame may have read events that would not wake the
    // sleep below. Whatever an event leads to is looked at again before the thread sleeps.
    present_due();
    if (pump || SDL_GetTicks() - pumped_at_ms_ >= LONGEST_SLEEP_MS) {
      SDL_PumpEvents();
      pumped_at_ms_ = SDL_GetTicks();
    }
    SDL_Event e;
    bool handled = false;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      handle(e);
      handled = true;
    }
    // The own window's events come off its own connection, not SDL's.
    const bool own_events = serve_own_toplevel();
    look_after_window();
    pump = handled;
    // A window closed since the wait was set up is not slept on.
    if (handled || own_events || links_.show_done || watched_toplevel_ != window_.own_toplevel()) {
      continue;
    }
    int timeout = timeout_ms();
    if (const WaylandToplevel* own = window_.own_toplevel()) {
      // A key held down repeats at its own moments.
      if (const int repeat = own->ms_until_repeat(); repeat >= 0) {
        timeout = timeout < 0 ? repeat : std::min(timeout, repeat);
      }
    }
    pump = wait_.wait(timeout < 0 ? LONGEST_SLEEP_MS : std::min(timeout, LONGEST_SLEEP_MS));
  }
}

bool WindowPump::own_wait() {
  SDL_Window* window = window_.is_open() ? window_.sdl_window() : nullptr;
  WaylandToplevel* own = window_.own_toplevel();
  if (window != watched_window_ || own != watched_toplevel_ || !watch_known_) {
    own_wait_ = wait_.watch(window);
    // The show's own Wayland window can only be waited for on its own connection.
    if (own != nullptr) {
      wait_.watch(own);
      own_wait_ = true;
    }
    watched_window_ = window;
    watched_toplevel_ = own;
    watch_known_ = true;
    timed_wake_ = own_wait_;
  }
  return own_wait_;
}

void WindowPump::look_after_window() {
  pointer_.look(SDL_GetTicks());
  if (links_.end_asked && !end_noted_) viewer_asks_to_end();
  if (window_.is_open() && window_reported_missing(window_.sdl_window())) window_lost();
  if (end_noted_ && !links_.show_done && SDL_GetTicks() - end_asked_at_ms_ > END_GRACE_MS) {
    say("the show did not stop when it was asked to end; leaving without it");
    std::fflush(stdout);
    restore_terminal_at_once();
    const int status = TraceWriter::close_open_trace();
    links_.signals.end_by_received();
    std::_Exit(status);
  }
}

void WindowPump::present_due() {
  if (window_.paced()) {
    present_paced();
    return;
  }
  present_outstanding_ = false;
  if (window_.vsynced()) {
    present_vsynced();
    return;
  }
  refresh_origin_ = NEVER;
  if (!window_.is_shown()) return;
  const Cycles before = links_.time.now();
  const ComposedFrame* frame =
      links_.frames.take_due(before + draw_cycles_ - LIVE_OUTPUT_DELAY_CYCLES);
  if (frame == nullptr) {
    if (redraw_ && !links_.end_asked) window_.present();
    redraw_ = false;
    return;
  }
  redraw_ = false;
  window_.show_frame(*frame);
  if (links_.end_asked) return;
  window_.present();
  const Cycles after = links_.time.now();
  const Cycles took = std::clamp<Cycles>(after - before, 0, MOST_DRAW_CYCLES);
  draw_cycles_ = draw_cycles_ + (took - draw_cycles_) / 8;
  count_shown({frame->number, frame->cycle, after});
}

void WindowPump::count_shown(const PresentedFrame& frame) {
  {
    const std::lock_guard lock(shown_mutex_);
    if (first_frame_shown_ == NEVER) first_frame_shown_ = frame.shown_at;
    ++frames_shown_;
  }
  if (observer_ != nullptr) observer_->frame_presented(frame);
}

void WindowPump::note_refresh(std::uint64_t msc, std::uint64_t ust_us) {
  const SteadyTime moment{std::chrono::microseconds(ust_us)};
  // The rate is learnt from the first refresh told and the latest, ten minutes apart at most.
  constexpr std::uint64_t LONGEST_SPAN_US = 600'000'000;
  if (refreshes_told_ == 0 || msc <= first_msc_ || ust_us <= first_ust_ ||
      ust_us - first_ust_ > LONGEST_SPAN_US) {
    first_msc_ = msc;
    first_ust_ = ust_us;
  } else {
    refreshes_ = RefreshSchedule(static_cast<std::int64_t>((msc - first_msc_) * 1'000'000),
                                 static_cast<std::int64_t>(ust_us - first_ust_));
  }
  if (refreshes_told_ < 2) ++refreshes_told_;
  seen_msc_ = msc;
  seen_ust_ = ust_us;
  seen_at_ = links_.time.cycles_at(moment);
  refreshes_.align(seen_at_);
  publish_refreshes();
}

bool WindowPump::refresh_word_stale() const {
  // Once the show has presented for a few seconds the rate is learnt over long enough that this
  // never comes again in a show; the first still picture is followed by one such word.
  const auto now_us =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  return !refresh_word_fresh(now_us, seen_ust_, first_ust_);
}

void WindowPump::publish_refreshes() {
  refresh_origin_ = refreshes_.refresh(0);
  refresh_period_millicycles_ = refreshes_.refresh(1000) - refreshes_.refresh(0);
}

void WindowPump::present_vsynced() {
  paced_draw_at_ = NEVER;
  if (!window_.is_shown()) return;
  const int hz = window_.refresh_hz() > 0 ? window_.refresh_hz() : 60;
  if (hz != vsync_hz_) {
    vsync_hz_ = hz;
    refreshes_ = RefreshSchedule(hz);
    vsync_aligned_ = false;
  }
  const Cycles next = links_.frames.next_cycle();
  if (next == NEVER && !redraw_) return;
  const Cycles before = links_.time.now();
  const Cycles due = next == NEVER ? before : next + LIVE_OUTPUT_DELAY_CYCLES;
  // The first present finds the refreshes; from then on each returns at the refresh it waited
  // for, and the picture for a refresh is drawn once the one before has come, as with Present.
  Cycles shows_at = before;
  if (vsync_aligned_) {
    shows_at = refreshes_.refresh_at_or_after(std::max(due, before + PACED_MARGIN_CYCLES));
    const Cycles draw_at = refreshes_.refresh_before(shows_at);
    if (before < draw_at) {
      paced_draw_at_ = draw_at + PACED_AFTER_REFRESH_CYCLES;
      return;
    }
  } else if (due > before) {
    paced_draw_at_ = due;
    return;
  }
  const ComposedFrame* frame = links_.frames.take_due(shows_at - LIVE_OUTPUT_DELAY_CYCLES);
  redraw_ = false;
  if (frame != nullptr) window_.show_frame(*frame);
  if (links_.end_asked) return;
  window_.present();
  const Cycles after = links_.time.now();
  refreshes_.align(after);
  vsync_aligned_ = true;
  publish_refreshes();
  if (frame == nullptr) return;
  count_shown({frame->number, frame->cycle, after});
}

void WindowPump::present_paced() {
  XPresent& present = window_.x_present();
  for (const XPresent::Completion& c : present.take_completions()) {
    note_refresh(c.msc, c.ust_us);
    word_taken_at_ = links_.time.now();
    if (!c.presented) continue;
    for (auto it = on_its_way_.begin(); it != on_its_way_.end(); ++it) {
      if (it->serial != c.serial) continue;
      count_shown({it->number, it->cycle, seen_at_, static_cast<std::int64_t>(it->target),
                   static_cast<std::int64_t>(c.msc), it->told_refresh_at, it->word_taken_at,
                   it->began_at, it->sent_at});
      on_its_way_.erase(it);
      break;
    }
  }
  paced_draw_at_ = NEVER;
  // Cleared before the frames are looked at: a frame handed over after the look was told.
  present_outstanding_ = present.waiting();
  if (!window_.is_shown() || present.waiting()) return;
  // Two refreshes told give the display's rate and where its refreshes fall.
  if (refreshes_told_ < 2) {
    present.notify_at(refreshes_told_ == 0 ? 0 : seen_msc_ + 1);
    present_outstanding_ = true;
    return;
  }
  const Cycles next = links_.frames.next_cycle();
  if (next == NEVER && !redraw_) return;
  if (refresh_word_stale()) {
    // The display's word of its present refresh comes within a refresh, long before the frame
    // is due (the show composes it well ahead): the picture is planned from that.
    present.notify_at(0);
    present_outstanding_ = true;
    return;
  }
  const Cycles before = links_.time.now();
  const Cycles margin = draw_cycles_ + PACED_MARGIN_CYCLES;
  const Cycles due = next == NEVER ? before : next + LIVE_OUTPUT_DELAY_CYCLES;
  // The first refresh that can show the frame, and the one before it, at which the display has
  // taken the picture before and every frame due by the first has long been composed.
  const Cycles shows_at = refreshes_.refresh_at_or_after(std::max(due, before + margin));
  // The picture goes to the server once the refresh before the one it is for has come (at once
  // when the display's word of that refresh woke the thread): every frame due by then has long
  // been composed, and a server that counts its refreshes by a timer of its own (Xvfb's) takes
  // a picture sent later in the refresh before for the refresh after.
  const Cycles draw_at = refreshes_.refresh_before(shows_at);
  if (before < draw_at) {
    paced_draw_at_ = draw_at + PACED_AFTER_REFRESH_CYCLES;
    return;
  }
  const ComposedFrame* frame = links_.frames.take_due(shows_at - LIVE_OUTPUT_DELAY_CYCLES);
  redraw_ = false;
  if (frame != nullptr) window_.show_frame(*frame);
  if (links_.end_asked) return;
  const std::uint64_t target = seen_msc_ + static_cast<std::uint64_t>(std::max<std::int64_t>(
                                               refreshes_.refreshes_until(shows_at), 1));
  window_.present_at(target);
  present_outstanding_ = present.waiting();
  const Cycles sent_at = links_.time.now();
  const Cycles took = std::clamp<Cycles>(sent_at - before, 0, MOST_DRAW_CYCLES);
  draw_cycles_ = draw_cycles_ + (took - draw_cycles_) / 8;
  if (frame != nullptr) {
    on_its_way_.push_back({present.last_serial(), frame->number, frame->cycle, target, seen_at_,
                           word_taken_at_, before, sent_at});
  }
}

WindowPump::Figures WindowPump::figures() {
  const std::lock_guard lock(shown_mutex_);
  Figures f;
  f.first_frame_shown = first_frame_shown_;
  f.frames_shown = frames_shown_;
  f.passed_over = links_.frames.frames_passed_over();
  return f;
}

void WindowPump::handle(const SDL_Event& e) {
  if (e.type >= event_base_ && e.type < event_base_ + static_cast<std::uint32_t>(Wake::count)) {
    if (e.type == event_base_ + static_cast<std::uint32_t>(Wake::request)) {
      links_.requests.answer([&](WindowRequests::Request request, std::string& why) {
        if (request == WindowRequests::Request::open_window) {
          redraw_ = true;
          const bool opened = window_.open(why);
          if (opened && start_full_screen_) {
            start_full_screen_ = false;
            toggle_full_screen();
          }
          return opened;
        }
        window_.hide();
        return true;
      });
    }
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
    case SDL_MOUSEMOTION:
      // A report of where the pointer stands (the first, as it enters the window) moves it
      // nowhere; only a motion that goes somewhere shows the pointer.
      if (e.motion.xrel != 0 || e.motion.yrel != 0) pointer_.moved(SDL_GetTicks());
      break;
    default:
      break;
  }
}

void WindowPump::handle_key_down(const SDL_KeyboardEvent& key) {
  const Uint16 m = key.keysym.mod;
  KeyModifiers mods;
  mods.shift = (m & KMOD_SHIFT) != 0;
  mods.ctrl = (m & KMOD_CTRL) != 0;
  mods.alt = (m & KMOD_LALT) != 0;
  mods.num_lock = (m & KMOD_NUM) != 0;
  const SDL_Keycode sym = key.keysym.sym;
  const char32_t letter = sym >= 'a' && sym <= 'z' ? static_cast<char32_t>(sym) : 0;
  key_down(static_cast<int>(key.keysym.scancode), mods, letter, key.repeat != 0);
}

bool WindowPump::serve_own_toplevel() {
  WaylandToplevel* own = window_.own_toplevel();
  if (own == nullptr) return false;
  own->dispatch();
  // The compositor went away: as with SDL's connection, the show ends at once.
  if (own->lost()) leave_without_window_system();
  const std::vector<WaylandToplevel::Event> events = own->take_events();
  for (const WaylandToplevel::Event& e : events) {
    switch (e.kind) {
      case WaylandToplevel::Event::Kind::key:
        key_down(e.usage, e.mods, e.letter, e.repeat);
        break;
      case WaylandToplevel::Event::Kind::text:
        handle_text(e.text.c_str());
        break;
      case WaylandToplevel::Event::Kind::close:
        viewer_asks_to_end();
        break;
      case WaylandToplevel::Event::Kind::resized:
        window_.size_changed();
        pointer_.full_screen(window_.is_full_screen());
        redraw_ = true;
        break;
      case WaylandToplevel::Event::Kind::pointer_moved:
        pointer_.moved(SDL_GetTicks());
        break;
    }
    // The window goes with the first of these; what came after it is for no one.
    if (window_.own_toplevel() == nullptr) break;
  }
  return !events.empty();
}

void WindowPump::key_down(int usage, const KeyModifiers& mods, char32_t letter, bool repeat) {
  if (is_fullscreen_toggle(usage, mods)) {
    // The window keeps these keys; holding one down does not flip the screen back and forth.
    drop_text_ = true;
    if (!repeat) toggle_full_screen();
    return;
  }
  const KeyPress press = key_for_press(usage, mods, letter);
  drop_text_ = press.kind != KeyPress::Kind::text;
  if (press.kind == KeyPress::Kind::key) push_key(press.key);
}

void WindowPump::toggle_full_screen() {
  window_.toggle_fullscreen();
  pointer_.full_screen(window_.is_full_screen());
}

void WindowPump::handle_text(const char* text) {
  // The text of a key press that already gave its key (or nothing) is not a second key.
  if (drop_text_) {
    drop_text_ = false;
    return;
  }
  for (const char32_t c : decode_utf8(text)) {
    if (const auto code = code_for_text(c)) push_key(character_key(*code));
  }
}

void WindowPump::push_key(const KeyRead& key) {
  links_.keys.push(key);
  links_.show_sleeper.wake();
}

void WindowPump::viewer_asks_to_end() {
  links_.request_end();
  if (end_noted_) return;
  // The sound and the window go at once; the show ends in its own order right after.
  end_noted_ = true;
  links_.speaker.mute();
  window_.hide();
  end_asked_at_ms_ = SDL_GetTicks();
}

void WindowPump::leave_without_window_system() {
  // Nothing of the window can be reached any more, nor the show's own end, which goes through
  // the window: the sound stops, the terminal gets its modes back and the process ends here, as
  // the show would have ended had the window been closed.
  links_.speaker.silence();
  restore_terminal_at_once();
  say("the connection to the window system was lost; the show ends");
  std::fflush(stdout);
  // The trace so far is put in place: it tells what happened up to the loss.
  const int status = TraceWriter::close_open_trace();
  links_.signals.end_by_received();
  std::_Exit(status);
}

void WindowPump::sound_device_lost(SDL_AudioDeviceID which) {
  if (links_.speaker.lose(which)) say("the sound device was lost; the show goes on in silence");
}

void WindowPump::window_lost() {
  // Nothing of the window is left to draw on: what SDL holds of it goes first, so that nothing
  // more is sent to it, not even the black of a window that is taken away.
  window_lost_ = true;
  window_.close();
  viewer_asks_to_end();
}

}  // namespace veldorin::platform
