#include "platform/sdl/ending_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace veldorin::platform {
namespace {

constexpr std::array<int, 3> ENDING_SIGNALS = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

EndingSignals::~EndingSignals() {
  if (watcher_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(stop_fd_, &one, sizeof one);
    watcher_.join();
  }
  // The signals stay blocked: one that comes now finds the show already over.
  if (signal_fd_ >= 0) close(signal_fd_);
  if (stop_fd_ >= 0) close(stop_fd_);
}

void EndingSignals::watch(std::function<void()> asked) {
  asked_ = std::move(asked);
  sigset_t set;
  sigemptyset(&set);
  for (const int s : ENDING_SIGNALS) {
    struct sigaction current {};
    sigaction(s, nullptr, &current);
    // A blocked signal is kept pending even when ignored; one ignored from the start is not
    // watched, so that it stays ignored.
    if (current.sa_handler != SIG_IGN) sigaddset(&set, s);
  }
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal_fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (signal_fd_ < 0 || stop_fd_ < 0) {
    // Without the means to watch them the signals keep their default action.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return;
  }
  watcher_ = std::thread([this] { run(); });
}

void EndingSignals::run() {
  pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    signalfd_siginfo info{};
    while (read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      // The first one asks; the show is already ending when more come.
      int none = 0;
      if (received_.compare_exchange_strong(none, static_cast<int>(info.ssi_signo)) && asked_) {
        asked_();
      }
    }
  }
}

void EndingSignals::end_by_received() const {
  const int s = received_;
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
