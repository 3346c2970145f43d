// The window's thread: the process's main thread, which window systems expect. It serves the
// window system's events, fills the keyboard buffer, opens and takes away the window when the show
// asks, and presents each frame the show composed at the frame's moment plus the output's delay.
// Between those moments it sleeps: a frame that arrives while nothing else waits wakes it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/key_buffer.h"
#include "platform/key_translation.h"
#include "platform/live_observer.h"
#include "platform/refresh_schedule.h"
#include "platform/sdl/ending_signals.h"
#include "platform/sdl/frame_handover.h"
#include "platform/sdl/live_clock.h"
#include "platform/sdl/pointer_hider.h"
#include "platform/sdl/screen_window.h"
#include "platform/sdl/speaker_output.h"
#include "platform/sdl/window_requests.h"
#include "platform/sdl/window_system_wait.h"

namespace veldorin::platform {

// What the window's thread shares with the rest of the live host.
struct PumpLinks {
  const LiveTimeBase& time;
  FrameHandover& frames;
  WindowRequests& requests;
  KeyBuffer& keys;
  Sleeper& show_sleeper;  // woken when a key arrives
  SpeakerOutput& speaker;
  const EndingSignals& signals;
  const std::atomic<bool>& end_asked;
  const std::atomic<bool>& show_done;
  // From any thread: the sound stops at once, and the show ends at its next wait or key check.
  std::function<void()> request_end;
};

class WindowPump {
 public:
  explicit WindowPump(PumpLinks links);
  ~WindowPump();
  WindowPump(const WindowPump&) = delete;
  WindowPump& operator=(const WindowPump&) = delete;

  // The window goes to full screen as soon as it first opens. Before start().
  void set_start_full_screen(bool full) { start_full_screen_ = full; }
  // Before start(): presents at the display's refreshes where it paces presentation (else at the
  // show's own pace, each frame at its moment).
  void pace_by_display(bool paced) { window_.pace_by_display(paced); }
  // Before start(): the screen the window opens on and whether the picture takes whole numbers of
  // pixels (ScreenWindow::lay_out_on).
  void lay_out_on(int screen, bool whole_numbers) { window_.lay_out_on(screen, whole_numbers); }
  // Starts the window system on a display a viewer can see. False with the reason otherwise.
  bool start(std::string& why);
  // Before start(): the show is drawn into this existing X window of another program's (0: a
  // window of its own; with `root`, the display's root window), and ends when that window is
  // destroyed. Such a window is reached only through X, also in a session where SDL would choose
  // another window system.
  void draw_into(std::uint32_t foreign_id, bool root = false) {
    window_.draw_into(foreign_id, root);
    if (foreign_id == 0 && !root) return;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // SDL keeps the screen saver and standby away while its video runs (it asks the desktop's
    // screen saver to hold off, and resets the window system's every 30 s). In another program's
    // window the show is the screen saver itself, or a picture in its owner's window: whether the
    // screen blanks is not its to decide, whatever SDL's environment variable says.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_OVERRIDE);
  }
  // Serves the window system until the show is done.
  void run();
  // The window goes; SDL may then be shut down unless the window was destroyed from outside
  // (quit_allowed), after which the window system may still hold errors about it for SDL's other
  // connections that it would report on the way out as fatal.
  void stop();
  bool quit_allowed() const;

  // From any thread: the window's thread looks at once at what the show left for it.
  enum class Wake : std::uint32_t { request = 0, frame = 1, done = 2, end = 3, count = 4 };
  void wake(Wake what);
  // From the show's thread: a frame of moment `cycle` is now the first waiting. Where the window's
  // thread sleeps in its own wait, it then wakes once, when the frame is to be drawn; elsewhere
  // it is woken now and works out that moment itself.
  void frame_waiting(Cycles cycle);

  struct Figures {
    Cycles first_frame_shown = NEVER;  // on the time base
    std::int64_t frames_shown = 0;
    std::int64_t passed_over = 0;
  };
  // From any thread.
  Figures figures();

  // Before start(): `observer` (nullptr: none) is told of every frame presented, on this thread.
  void report_to(LiveObserver* observer) { observer_ = observer; }

 private:
  bool next_event(SDL_Event& e, int timeout_ms);
  int timeout_ms();
  bool own_wait();
  void look_after_window();
  void present_due();
  // A frame is on the screen: it is counted, and the observer told.
  void count_shown(const PresentedFrame& frame);
  // At the display's refreshes: takes what the display told of them, and draws the picture for
  // the next refresh that must show a new frame once the display has the one before.
  void present_paced();
  void note_refresh(std::uint64_t msc, std::uint64_t ust_us);
  // Through a renderer that waits for the vertical sync: the same, each present's return taken
  // for the refresh it waited for.
  void present_vsynced();
  void publish_refreshes();
  // Whether the last refresh the display told of is too long ago to plan the next picture from.
  bool refresh_word_stale() const;
  void handle(const SDL_Event& e);
  void handle_key_down(const SDL_KeyboardEvent& key);
  void key_down(int usage, const KeyModifiers& mods, char32_t letter, bool repeat);
  // The events of the show's own Wayland window; true when there were any.
  bool serve_own_toplevel();
  void toggle_full_screen();
  void handle_text(const char* text);
  void push_key(const KeyRead& key);
  void viewer_asks_to_end();
  void sound_device_lost(SDL_AudioDeviceID which);
  void window_lost();
  [[noreturn]] void leave_without_window_system();
  static void window_system_gone();

  PumpLinks links_;
  ScreenWindow window_;
  std::uint32_t event_base_ = 0;
  bool drop_text_ = false;
  bool window_lost_ = false;
  bool start_full_screen_ = false;
  PointerHider pointer_{[this](bool visible) {
    if (WaylandToplevel* own = window_.own_toplevel()) {
      own->show_pointer(visible);
    } else {
      SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
  }};
  bool redraw_ = false;
  bool end_noted_ = false;  // the window is gone and the wait for the show's end has begun
  std::uint32_t end_asked_at_ms_ = 0;
  // How long drawing a frame takes, learnt: the frame is drawn that long before its moment.
  // Written by the window's thread, read by the show's as it sets the window's wake-up.
  std::atomic<Cycles> draw_cycles_{0};
  // Whether the window's thread sleeps in its own wait, which a timer set by the show's thread
  // wakes: written by the window's thread before it looks for frames to present.
  std::atomic<bool> timed_wake_{false};
  // A present waits for the display to show it: its word wakes the window's thread, which then
  // looks for the next frame, so that the show need not set a wake-up for one.
  std::atomic<bool> present_outstanding_{false};
  // The refresh last told and the display's period in thousandths of a cycle, for the show's
  // thread to set the window's wake-up by; NEVER while the window does not present at refreshes.
  std::atomic<Cycles> refresh_origin_{NEVER};
  std::atomic<std::int64_t> refresh_period_millicycles_{0};

  // Presenting at the display's refreshes.
  RefreshSchedule refreshes_{60};
  std::uint64_t seen_msc_ = 0;  // the refresh last told, on the display's count
  Cycles seen_at_ = NEVER;
  std::uint64_t first_msc_ = 0;  // the first told, which with the last gives the rate
  std::uint64_t first_ust_ = 0;
  std::uint64_t seen_ust_ = 0;  // the refresh last told, in microseconds of the monotonic clock
  int refreshes_told_ = 0;
  Cycles paced_draw_at_ = NEVER;  // when the next picture is to be drawn
  int vsync_hz_ = 0;
  bool vsync_aligned_ = false;
  // The frame of each present on its way, by serial.
  struct OnItsWay {
    std::uint32_t serial;
    std::int64_t number;
    Cycles cycle;
    std::uint64_t target;
    Cycles told_refresh_at;
    Cycles word_taken_at;
    Cycles began_at;
    Cycles sent_at;
  };
  Cycles word_taken_at_ = NEVER;  // when the display's latest word was taken
  std::vector<OnItsWay> on_its_way_;

  // Whether SDL's event queue may be posted to from a thread that does not know where the show
  // stands (the signal watcher): from the start of the window system until its shutdown.
  std::mutex events_mutex_;
  bool events_open_ = false;

  // The sleep between frames, on the window system's connection; SDL's own where that cannot be
  // watched.
  WindowSystemWait wait_;
  SDL_Window* watched_window_ = nullptr;
  WaylandToplevel* watched_toplevel_ = nullptr;
  bool watch_known_ = false;
  bool own_wait_ = false;
  std::uint32_t pumped_at_ms_ = 0;

  // The wait while there is no window, which SDL could only do by polling.
  std::mutex poke_mutex_;
  std::condition_variable poke_;
  bool poked_ = false;

  // The counts of what was shown, read by the show's thread for measurements.
  std::mutex shown_mutex_;
  LiveObserver* observer_ = nullptr;
  Cycles first_frame_shown_ = NEVER;
  std::int64_t frames_shown_ = 0;
};

}  // namespace veldorin::platform
