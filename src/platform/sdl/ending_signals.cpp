#include "platform/sdl/ending_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace veldorin::platform {
namespace {

constexpr std::array<int, 7> ENDING_SIGNALS = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                               SIGUSR1, SIGUSR2, SIGALRM};
static_assert(ENDING_SIGNALS.size() == EndingSignals::SIGNAL_COUNT);

// What the handler may touch: the first signal's number and the pipe's writing end. Two signals
// may be handled at once on two threads; only the first of them is recorded, so the record is
// set by one atomic exchange that succeeds only while it is empty.
static_assert(std::atomic<int>::is_always_lock_free, "the handler's record must be lock-free");
std::atomic<int> first_signal{0};
volatile sig_atomic_t pipe_to_watcher = -1;

extern "C" void note_signal(int signal_number) {
  const int saved_errno = errno;
  int none = 0;
  first_signal.compare_exchange_strong(none, signal_number);
  const char byte = 1;
  // A full pipe already holds a wake-up for the watcher.
  [[maybe_unused]] const auto written = write(pipe_to_watcher, &byte, 1);
  errno = saved_errno;
}

}  // namespace

EndingSignals::~EndingSignals() {
  // Back to what they were before the pipe goes: a signal from now on finds the show over.
  for (std::size_t i = 0; i < ENDING_SIGNALS.size(); ++i) {
    if (replaced_[i]) sigaction(ENDING_SIGNALS[i], &previous_[i], nullptr);
  }
  if (watcher_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(stop_fd_, &one, sizeof one);
    watcher_.join();
  }
  pipe_to_watcher = -1;
  for (const int fd : {pipe_[0], pipe_[1], stop_fd_}) {
    if (fd >= 0) close(fd);
  }
}

void EndingSignals::watch(std::function<void()> asked) {
  asked_ = std::move(asked);
  stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Without the means to watch them the signals keep their default action.
  if (stop_fd_ < 0 || pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  pipe_to_watcher = pipe_[1];
  sigset_t ending;
  sigemptyset(&ending);
  for (const int s : ENDING_SIGNALS) sigaddset(&ending, s);
  // The watcher never runs the handler itself, so that none is under way on another thread when
  // the pipe closes.
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  watcher_ = std::thread([this] { run(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  struct sigaction action {};
  action.sa_handler = note_signal;
  action.sa_flags = SA_RESTART;
  action.sa_mask = ending;
  for (std::size_t i = 0; i < ENDING_SIGNALS.size(); ++i) {
    sigaction(ENDING_SIGNALS[i], nullptr, &previous_[i]);
    // A signal ignored by whoever started the program stays ignored.
    if (previous_[i].sa_handler == SIG_IGN) continue;
    replaced_[i] = sigaction(ENDING_SIGNALS[i], &action, nullptr) == 0;
  }
}

int EndingSignals::received() const {
  return first_signal.load();
}

void EndingSignals::run() {
  pollfd fds[2] = {{pipe_[0], POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  bool asked = false;
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    char bytes[64];
    while (read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    // The first one asks; the show is already ending when more come.
    if (!asked && first_signal.load() != 0 && asked_) {
      asked = true;
      asked_();
    }
  }
}

void EndingSignals::end_by_received() const {
  const int s = first_signal.load();
  if (s == 0) return;
  std::fflush(nullptr);
  signal(s, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, s);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(s);
  // Not reached: the default action of every ending signal ends the process.
  std::_Exit(128 + s);
}

}  // namespace veldorin::platform
