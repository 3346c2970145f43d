#include "platform/sdl/window_system_wait.h"

#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/sdl/x11_functions.h"

namespace veldorin::platform {

WindowSystemWait::WindowSystemWait() {
  int ends[2];
  if (pipe(ends) != 0) return;
  for (const int fd : ends) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  wake_read_ = ends[0];
  wake_write_ = ends[1];
  // The steady clock is the monotonic one.
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
}

WindowSystemWait::~WindowSystemWait() {
  if (timer_ >= 0) close(timer_);
  if (wake_read_ >= 0) close(wake_read_);
  if (wake_write_ >= 0) close(wake_write_);
}

bool WindowSystemWait::watch([[maybe_unused]] SDL_Window* window) {
  connection_ = -1;
  toplevel_ = nullptr;
  display_ = nullptr;
  if (wake_read_ < 0) return false;
  if (window == nullptr) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = x11_window_of(window);
  if (!x) return false;
  events_queued_ = x11_function_as<int (*)(void*, int)>("XEventsQueued");
  if (events_queued_ == nullptr) return false;
  display_ = x->display;
  connection_ = ConnectionNumber(x->display);
  return true;
#else
  return false;
#endif
}

void WindowSystemWait::wake() {
  // A full pipe already holds a wake-up.
  const char byte = 1;
  [[maybe_unused]] const auto written = write(wake_write_, &byte, 1);
}

void WindowSystemWait::wake_at(std::chrono::steady_clock::time_point moment) {
  if (timer_ < 0) {
    wake();
    return;
  }
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch());
  // A zero time would take the timer down instead of setting it off at once.
  const std::int64_t at = std::max<std::int64_t>(ns.count(), 1);
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(at / 1'000'000'000);
  when.it_value.tv_nsec = static_cast<long>(at % 1'000'000'000);
  if (timerfd_settime(timer_, TFD_TIMER_ABSTIME, &when, nullptr) != 0) wake();
}

bool WindowSystemWait::wait(int timeout_ms) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // What SDL asked of the window system goes out before the thread sleeps on the answer, and
  // events read with an answer it waited for (a frame taken) would not make the connection
  // readable: both in one look.
  if (display_ != nullptr && events_queued_(display_, QueuedAfterFlush) > 0) return true;
#endif
  if (queued_ && queued_()) return true;
  int connection = connection_;
  if (toplevel_ != nullptr) {
    connection = toplevel_->before_sleep();
    if (connection < 0) return true;
  }
  std::array<pollfd, 3> fds{};
  fds[0] = {wake_read_, POLLIN, 0};
  fds[1] = {timer_, POLLIN, 0};
  fds[2] = {connection, POLLIN, 0};
  const nfds_t count = connection >= 0 ? 3 : 2;
  const int ready = poll(fds.data(), count, timeout_ms);
  if (toplevel_ != nullptr) toplevel_->after_sleep(ready > 0 && fds[2].revents != 0);
  if (ready <= 0) return false;
  if ((fds[0].revents & POLLIN) != 0) {
    std::array<char, 64> drained;
    while (read(wake_read_, drained.data(), drained.size()) > 0) {
    }
  }
  if ((fds[1].revents & POLLIN) != 0) {
    std::uint64_t expirations = 0;
    [[maybe_unused]] const auto got = read(timer_, &expirations, sizeof expirations);
  }
  // A connection that broke counts too: SDL finds out and says so.
  return count == 3 && fds[2].revents != 0;
}

}  // namespace veldorin::platform
