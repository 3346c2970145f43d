// The signals that ask a program to end — an interrupt (Ctrl-C), a termination request, the
// terminal hanging up — end the live show in its orderly way: the sound stops and the window goes
// at once, the show ends as after Escape, and the terminal is left as it was found. The process
// then ends by the same signal, so that whoever started it sees why it ended.
//
// No handler runs inside the interrupted code: the signals are blocked in every thread and taken
// by a watcher thread of their own, which passes the request on like any other thread would.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace veldorin::platform {

class EndingSignals {
 public:
  EndingSignals() = default;
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  // Blocks the ending signals in the calling thread and in every thread it starts afterwards, and
  // starts watching for them; `asked` is called on the watcher's thread at the first one. Call
  // before any other thread is started. A signal ignored by whoever started the program (nohup)
  // stays ignored.
  void watch(std::function<void()> asked);

  // The first ending signal received, or 0.
  int received() const { return received_; }

  // Ends the process by the signal received, as its default action would; returns only when
  // none was received. Whatever the program should leave in order must be done before.
  void end_by_received() const;

 private:
  void run();

  std::function<void()> asked_;
  std::thread watcher_;
  int signal_fd_ = -1;
  int stop_fd_ = -1;
  std::atomic<int> received_{0};
};

}  // namespace veldorin::platform
