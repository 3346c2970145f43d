// The live host. Two threads share it: the show runs on a thread of its own and calls the Host
// functions (its waits are ShowWaits); the process's main thread runs the window system
// (WindowPump). They meet only in the frame handover, the keyboard buffer, the window requests
// and a few flags.
#include "platform/live_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_buffer.h"
#include "platform/output_delay.h"
#include "platform/sdl/console_input.h"
#include "platform/sdl/ending_signals.h"
#include "platform/sdl/frame_handover.h"
#include "platform/sdl/live_clock.h"
#include "platform/sdl/live_figures.h"
#include "platform/sdl/screen_choice.h"
#include "platform/sdl/show_waits.h"
#include "platform/sdl/speaker_output.h"
#include "platform/sdl/trace_writer.h"
#include "platform/sdl/window_pump.h"
#include "platform/sdl/window_requests.h"
#include "platform/standard_output.h"
#include "platform/trace_line.h"
#include "platform/wait_deadline.h"

namespace veldorin::platform {
namespace {

// The exit status of a mistake on the command line, as the program's own option checks give it.
constexpr int LIVE_USAGE_ERROR = 2;

// A program started with its standard input, output or error closed would hand those numbers to
// the first files it opens: the sleeper's wake-up counter, the window system's connection. The
// report meant for standard output would then be written into the connection and hang the show.
// A closed one reads as /dev/null instead (a closed input already counted as no input).
void open_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // A report written there is lost, and said so.
    if (fd == STDOUT_FILENO) note_standard_output_closed();
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      ::close(null);
    }
  }
}

// True when `fd` has a byte to read or has reached its end, without waiting.
bool input_ready(int fd) {
  pollfd p{fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

void say(const std::string& line) {
  std::fprintf(stderr, "veldorin: %s\n", line.c_str());
  std::fflush(stderr);
}

class LiveHost final : public Host, public LiveReadings {
 public:
  LiveHost(std::function<void()> end, TraceWriter& trace, const LiveOptions& options,
           LiveObserver* observer)
      : end_(std::move(end)),
        options_(options),
        observer_(observer),
        start_hundredths_(local_hundredths_at_now()),
        stdin_redirected_(input_is_redirected(STDIN_FILENO)),
        trace_(trace),
        speaker_(time_),
        // Without a trace there is nothing to hand over before each sleep.
        waits_(
            time_, frames_, [this] { pump_.frame_waiting(frames_.next_cycle()); },
            trace.is_open() ? std::function<void()>([this] { trace_.hand_off(); }) : nullptr),
        pump_({time_, frames_, requests_, keys_, sleeper_, speaker_, signals_, end_asked_,
               show_done_, [this] { request_end(); }}) {
    pump_.draw_into(options.window_id, options.root_window);
    // Another program's window sends no keys: a terminal the show runs in the foreground of gives
    // them instead, typed there. One the show stands in the background of is left alone, as
    // setting it would stop the process.
    if ((options.window_id != 0 || options.root_window) && !stdin_redirected_ &&
        is_foreground_terminal(STDIN_FILENO)) {
      terminal_keys_.emplace(STDIN_FILENO);
    }
  }

  int run(const std::function<int(Host&)>& program);
  // Ends the process by the signal that ended the show, if one did; returns otherwise.
  void end_by_signal() const { signals_.end_by_received(); }

  // The show's side.
  Cycles now() override { return waits_.now(); }
  // Each run reads the local time at its start, as a new process would.
  TimeOfDay time_of_day() override { return time_of_day_after(start_hundredths_, now()); }
  KeyRead read_key() override;
  bool retrace_bit() override { return retrace_bit_at(waits_.now()); }
  bool open_display(const DisplaySource& source) override;
  void close_display() override;
  AudioSink& audio() override { return speaker_; }
  void wait(unsigned watch, Cycles wake_by) override;
  void write_console(std::string_view text) override;
  bool console_is_interactive() override {
    return is_terminal(STDIN_FILENO) && is_terminal(STDOUT_FILENO);
  }
  void wait_console_key() override;
  bool start_next_run() override;
  bool tracing() const override { return trace_.is_open(); }
  void trace(std::string_view event, std::initializer_list<TraceField> fields) override;

  // The readings of a measurement.
  std::string figures(const std::vector<Cycles>& wake_lateness,
                      const std::vector<Cycles>& frame_lateness) override;
  std::int64_t start_hundredths() const override { return start_hundredths_; }
  // Never before the show's moment falls on the wall clock (the time base with its pauses for a
  // held-up show): the thread runs ahead of its moments by up to the run-ahead, and what it does
  // then is presented no earlier for it. The trace's wall moments are these.
  double wall_seconds() const override {
    const SteadyTime moment = time_.moment_of(waits_.timeline_now());
    const SteadyTime thread = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::max(moment, thread) - wall_start_).count();
  }

 private:
  void end_if_asked();
  // The window shows the show's last frames and the sound plays its last tones (unless the viewer
  // asked to end), then the window goes.
  void take_window_away();
  bool key_waiting() {
    if (terminal_keys_) return terminal_keys_->has_key();
    return !stdin_redirected_ && !keys_.empty();
  }
  // The descriptor whose bytes are keys, or -1 when the keys come from the window.
  int key_input() const {
    if (stdin_redirected_) return STDIN_FILENO;
    return terminal_keys_ ? terminal_keys_->fd() : -1;
  }
  // From any thread: the sound stops at once, and the show ends at its next wait or key check.
  void request_end();

  std::function<void()> end_;
  const LiveOptions options_;
  LiveObserver* const observer_;
  EndingSignals signals_;
  LiveTimeBase time_;
  SteadyTime wall_start_ = time_.start();
  std::int64_t start_hundredths_;
  const bool stdin_redirected_;
  std::optional<TerminalKeys> terminal_keys_;
  TraceWriter& trace_;
  Sleeper sleeper_;
  KeyBuffer keys_;
  FrameHandover frames_;
  WindowRequests requests_;
  SpeakerOutput speaker_;
  ShowWaits waits_;
  WindowPump pump_;

  // Show side only.
  bool display_open_ = false;
  // A looping show closed its display at the end of a run: the window stays, with the last
  // picture, for the next run, or goes once the loop is over.
  bool window_kept_ = false;
  std::int64_t runs_ = 1;
  bool ending_ = false;
  std::int64_t resyncs_traced_ = 0;
  bool console_lost_told_ = false;

  // Shared.
  std::atomic<bool> end_asked_{false};
  std::atomic<bool> show_done_{false};
  bool video_ok_ = false;  // set before the show starts
  std::string video_error_;
};

int LiveHost::run(const std::function<int(Host&)>& program) {
  // SDL's own handlers would turn the signals into a plain request to quit; ours end the process
  // by the signal once the show has ended.
  signals_.watch([this] { request_end(); });
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "Veldorin");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Veldorin");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Veldorin");
  pump_.set_start_full_screen(options_.full_screen);
  pump_.pace_by_display(!options_.sync_to_show);
  // A measurement's observer is told from the window's, the show's and the card's threads.
  pump_.report_to(observer_);
  waits_.report_to(observer_);
  speaker_.report_to(observer_);
  pump_.lay_out_on(options_.screen, options_.whole_number_scale);
  video_ok_ = pump_.start(video_error_);
  if (video_ok_ && options_.screen != 0 && !screen_exists(options_.screen, video_error_)) {
    // A screen the viewer named that is not there is a mistake on the command line, told before
    // the show starts rather than as the show's failure to open its screen.
    say(video_error_);
    pump_.stop();
    if (pump_.quit_allowed()) SDL_Quit();
    return LIVE_USAGE_ERROR;
  }
  // The show's time starts with the show, not with the window system's start.
  time_.restart();
  wall_start_ = time_.start();
  std::string why;
  speaker_.set_volume_percent(options_.volume_percent);
  if (!options_.mute && !speaker_.open(why)) {
    say("no sound (" + why + "); the show goes on in silence");
  }

  int status = 0;
  std::thread show([&] {
    make_thread_sleeps_precise();
    // On a busy machine a show thread that waits its turn behind others misses the frames and
    // tones it waits for. Where the system allows it, it goes before the ordinary threads; it
    // sleeps nearly all the time, so this costs them next to nothing.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    try {
      if (observer_ != nullptr) observer_->host_started(*this);
      status = program(*this);
    } catch (const std::exception& e) {
      say(std::string("internal error: ") + e.what());
      status = 1;
    } catch (...) {
      say("internal error");
      status = 1;
    }
    if (window_kept_) take_window_away();
    show_done_ = true;
    pump_.wake(WindowPump::Wake::done);
  });

  if (video_ok_) {
    // The window presents each frame at its moment: on a busy machine it too must not wait its
    // turn behind the ordinary threads, or frames come late and some are passed over. The show's
    // thread no longer needs the window to keep out of its way (a late wake costs it nothing),
    // and the sound card's thread stands above both.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    pump_.run();
  }
  show.join();
  // The terminal is as it was before the process may end by a signal.
  terminal_keys_.reset();
  pump_.stop();
  speaker_.close();
  if (pump_.quit_allowed()) SDL_Quit();
  return status;
}

// ---- The show's side ----

void LiveHost::end_if_asked() {
  if (!end_asked_ || ending_) return;
  ending_ = true;
  if (end_) end_();
}

KeyRead LiveHost::read_key() {
  end_if_asked();
  if (end_asked_) {
    KeyRead end;
    end.status = KeyRead::Status::end_of_input;
    return end;
  }
  if (stdin_redirected_) return read_input_byte(STDIN_FILENO);
  if (terminal_keys_) return terminal_keys_->read();
  if (auto key = keys_.pop()) return *key;
  return {};
}

void LiveHost::wait(unsigned watch, Cycles wake_by) {
  end_if_asked();
  const Cycles deadline = wait_deadline(watch, waits_.now(), wake_by);
  const bool keys = (watch & WATCH_KEYS) != 0;
  if (keys && key_waiting()) return;
  const int input_fd = keys ? key_input() : -1;
  // A wait within the run-ahead does not sleep, so it would not see a byte of a redirected input
  // arrive: it looks for one first, as it looks at the window's keys.
  if (input_fd >= 0 && input_ready(input_fd)) return;
  while (waits_.now() < deadline) {
    const Sleeper::Woke woke =
        waits_.sleep_until(deadline, sleeper_, input_fd,
                           keys ? ShowWaits::KeysWatched::yes : ShowWaits::KeysWatched::no);
    if (tracing()) {
      ShowWaits::HeldUp held{};
      if (waits_.take_hold_up(held)) {
        trace("resync", {{"cycles", std::int64_t{held.cycles}}});
      }
    }
    end_if_asked();
    if (woke == Sleeper::Woke::by_input) return;
    if (woke == Sleeper::Woke::by_wake && (end_asked_ || (keys && key_waiting()))) return;
  }
  if (tracing()) {
    // The count alone, without the lock the card's thread takes every period.
    const std::int64_t resyncs = speaker_.resync_count();
    if (resyncs > resyncs_traced_) {
      resyncs_traced_ = resyncs;
      trace("sound_resync", {{"count", resyncs}});
    }
  }
}

bool LiveHost::open_display(const DisplaySource& source) {
  if (!video_ok_) {
    say("cannot open the window: no display is available (" + video_error_ + ")");
    return false;
  }
  if (window_kept_) {
    // The window of the run before, still on the screen: no round to the window's thread, and
    // no time lost that the time base would have to wait for.
    window_kept_ = false;
    display_open_ = true;
    waits_.start_display(source);
    return true;
  }
  std::string why;
  const bool opened = requests_.ask(WindowRequests::Request::open_window, why,
                                    [this] { pump_.wake(WindowPump::Wake::request); });
  // Opening the window takes the window system a while; the virtual show spends no time on it.
  waits_.skip_hold_up();
  if (!opened) {
    say(why);
    return false;
  }
  display_open_ = true;
  waits_.start_display(source);
  return true;
}

void LiveHost::close_display() {
  if (!display_open_) return;
  display_open_ = false;
  waits_.stop_display();
  if (options_.loop && !end_asked_) {
    // The next run may start in a moment, on time: the window is taken away only once the loop
    // is over (take_window_away after the program), and then after the same wait as here.
    window_kept_ = true;
    return;
  }
  take_window_away();
}

void LiveHost::take_window_away() {
  window_kept_ = false;
  // The window shows what the show did a delay later: its last frames are presented, and its
  // last sounds heard, before the window goes. A viewer who asked to end has no need of them.
  if (!end_asked_) {
    const SteadyTime until = time_.moment_of(waits_.timeline_now() + LIVE_OUTPUT_DELAY_CYCLES);
    while (!end_asked_ && std::chrono::steady_clock::now() < until) {
      sleeper_.sleep_until(until, false);
    }
  }
  std::string why;
  requests_.ask(WindowRequests::Request::close_window, why,
                [this] { pump_.wake(WindowPump::Wake::request); });
  waits_.skip_hold_up();
}

bool LiveHost::start_next_run() {
  if (!options_.loop || end_asked_) return false;
  const Cycles start = next_run_start(now());
  waits_.start_next_run(start);
  speaker_.set_run_start(waits_.run_start());
  start_hundredths_ = local_hundredths_at_now();
  wall_start_ = time_.moment_of(waits_.run_start());
  ++runs_;
  if (tracing()) {
    trace("run",
          {{"number", runs_}, {"start", waits_.run_start()}, {"time_of_day", start_hundredths_}});
    // Whoever watches the trace learns of the run's start (and the last one's exit) at once.
    trace_.send();
  }
  return true;
}

void LiveHost::write_console(std::string_view text) {
  if (write_standard_output(text) || console_lost_told_) return;
  // Said once, with what was lost: the report is its first line.
  console_lost_told_ = true;
  std::string lost(text);
  lost.erase(
      std::remove_if(lost.begin(), lost.end(), [](char c) { return c == '\r' || c == '\n'; }),
      lost.end());
  say("cannot write the report on standard output (" + standard_output_failure() + "): " + lost);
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

void LiveHost::trace(std::string_view event, std::initializer_list<TraceField> fields) {
  if (!trace_.is_open()) return;
  trace_.add(trace_line(waits_.now(), event, fields, wall_seconds()));
}

void LiveHost::request_end() {
  if (end_asked_.exchange(true)) return;
  speaker_.silence();
  sleeper_.wake();
  // The window's thread takes the window away.
  pump_.wake(WindowPump::Wake::end);
}

std::string LiveHost::figures(const std::vector<Cycles>& wake_lateness,
                              const std::vector<Cycles>& frame_lateness) {
  LiveFigures f;
  f.wake_lateness = wake_lateness;
  f.frame_lateness = frame_lateness;
  f.sleeps = waits_.sleeps();
  f.hold_ups = waits_.hold_ups();
  f.held_up_cycles = waits_.held_up_cycles();
  f.window = pump_.figures();
  f.sound = speaker_.figures();
  return describe(f);
}

}  // namespace

int run_on_live_host(const std::function<int(Host&)>& program, const std::function<void()>& end,
                     const LiveOptions& options, LiveObserver* observer) {
  open_standard_descriptors();
  TraceWriter trace;
  if (!options.trace_path.empty()) {
    std::string why;
    if (!trace.open(options.trace_path, why)) {
      say("cannot write the trace " + options.trace_path + ": " + why);
      return 1;
    }
  }
  int status = 0;
  {
    LiveHost host(end, trace, options, observer);
    status = host.run(program);
    std::string why;
    if (!trace.close(why)) {
      say("cannot write the trace " + options.trace_path + ": " + why);
      if (status == 0) status = 1;
    }
    // Everything is closed and the terminal is as it was: now the process ends as the signal
    // that asked it to would have ended it.
    host.end_by_signal();
  }
  return status;
}

}  // namespace veldorin::platform
