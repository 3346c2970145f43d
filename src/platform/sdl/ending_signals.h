// The signals that ask a program to end — an interrupt (Ctrl-C, Ctrl-\), a termination request,
// the terminal hanging up, and the user signals and the alarm, which the show does not use and
// whose default would end it with its trace half written — end the live show in its orderly way:
// the sound stops and the window goes at once, the show ends as after Escape, and the terminal is
// left as it was found. The process then ends by the same signal, so that whoever started it sees
// why it ended.
//
// The handler only notes the signal and writes a byte into a pipe; a watcher thread of its own
// reads it and passes the request on like any other thread would. The signals stay unblocked, so
// that a program the libraries start (a message bus) gets them as usual.
#pragma once

#include <signal.h>

#include <array>
#include <cstddef>
#include <functional>
#include <thread>

namespace veldorin::platform {

class EndingSignals {
 public:
  // INT, TERM, HUP, QUIT, USR1, USR2, ALRM.
  static constexpr std::size_t SIGNAL_COUNT = 7;

  EndingSignals() = default;
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  // Starts watching for the ending signals; `asked` is called on the watcher's thread at the first
  // one. One watcher per process. A signal ignored by whoever started the program (nohup) stays
  // ignored. The destructor puts back what the signals did before.
  void watch(std::function<void()> asked);

  // The first ending signal received, or 0.
  int received() const;

  // Ends the process by the signal received, as its default action would; returns only when
  // none was received. Whatever the program should leave in order must be done before.
  void end_by_received() const;

 private:
  void run();

  std::function<void()> asked_;
  std::thread watcher_;
  int pipe_[2] = {-1, -1};
  int stop_fd_ = -1;
  std::array<struct sigaction, SIGNAL_COUNT> previous_{};
  std::array<bool, SIGNAL_COUNT> replaced_{};
};

}  // namespace veldorin::platform
