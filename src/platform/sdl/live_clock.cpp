#include "platform/sdl/live_clock.h"

#include "platform/output_delay.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace veldorin::platform {
namespace {

using std::chrono::nanoseconds;
__extension__ typedef __int128 Wide;
constexpr std::int64_t NS_PER_SECOND = 1'000'000'000;

// The spin at the end of an on-time sleep never exceeds this, whatever the kernel does.
constexpr nanoseconds MAX_SPIN{500'000};
constexpr nanoseconds FIRST_LATENESS_GUESS{100'000};

}  // namespace

Cycles LiveTimeBase::cycles_at(SteadyTime t) const {
  const std::int64_t ns = std::chrono::duration_cast<nanoseconds>(t - start()).count();
  if (ns <= 0) return 0;
  return static_cast<Cycles>(Wide{ns} * GENERATOR_CLOCK_HZ / NS_PER_SECOND);
}

SteadyTime LiveTimeBase::moment_of(Cycles at) const {
  if (at == NEVER) return SteadyTime::max();
  // Rounded up, so that cycles_at(moment_of(c)) >= c.
  const Wide ns = (Wide{at} * NS_PER_SECOND + GENERATOR_CLOCK_HZ - 1) / GENERATOR_CLOCK_HZ;
  return start() + nanoseconds(static_cast<std::int64_t>(ns));
}

void LiveTimeBase::hold_back(Cycles cycles) {
  if (cycles <= 0) return;
  const Wide ns = Wide{cycles} * NS_PER_SECOND / GENERATOR_CLOCK_HZ;
  start_ns_ += static_cast<std::int64_t>(ns);
  hold_backs_.fetch_add(1, std::memory_order_relaxed);
}

Cycles LiveTimeBase::settled_now(bool& show_held_up) const {
  // The show's thread holds the time base back and then tells its new moment: a reading between
  // two equal reports of where it stands belongs to one side of the hold-back or the other.
  for (;;) {
    const Cycles show = show_at_.load();
    const Cycles now_cycles = now();
    if (show_at_.load() != show) continue;
    show_held_up = show != NEVER && now_cycles - show > LIVE_OUTPUT_DELAY_CYCLES;
    return show_held_up ? show : now_cycles;
  }
}

std::int64_t local_hundredths_at_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::time_t seconds = now.tv_sec;
  std::tm local{};
  localtime_r(&seconds, &local);
  return ((std::int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
         now.tv_nsec / 10'000'000;
}

Sleeper::Sleeper()
    : event_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), lateness_(FIRST_LATENESS_GUESS) {}

Sleeper::~Sleeper() {
  if (event_fd_ >= 0) close(event_fd_);
}

void Sleeper::wake() {
  const std::uint64_t one = 1;
  // A full counter still wakes the sleeper, so a failed write loses nothing.
  [[maybe_unused]] const auto written = write(event_fd_, &one, sizeof one);
}

bool Sleeper::drain() {
  std::uint64_t count = 0;
  return read(event_fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

Sleeper::Woke Sleeper::sleep_until(SteadyTime deadline, bool on_time, int input_fd) {
  pollfd fds[2] = {{event_fd_, POLLIN, 0}, {input_fd, POLLIN, 0}};
  const nfds_t count = input_fd >= 0 ? 2 : 1;
  const nanoseconds margin = on_time ? std::min(lateness_, MAX_SPIN) : nanoseconds{0};
  for (;;) {
    const SteadyTime now = std::chrono::steady_clock::now();
    if (now >= deadline) return Woke::at_deadline;
    const SteadyTime wake_at = deadline == SteadyTime::max() ? deadline : deadline - margin;
    if (now >= wake_at) break;  // within the margin: spin the rest
    timespec timeout{};
    timespec* timeout_ptr = nullptr;
    if (wake_at != SteadyTime::max()) {
      const std::int64_t ns = std::chrono::duration_cast<nanoseconds>(wake_at - now).count();
      timeout.tv_sec = static_cast<std::time_t>(ns / NS_PER_SECOND);
      timeout.tv_nsec = static_cast<long>(ns % NS_PER_SECOND);
      timeout_ptr = &timeout;
    }
    const int ready = ppoll(fds, count, timeout_ptr, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready > 0) {
      if (fds[0].revents & POLLIN) {
        drain();
        return Woke::by_wake;
      }
      if (count == 2 && fds[1].revents != 0) return Woke::by_input;
    }
    if (wake_at == SteadyTime::max()) continue;
    if (on_time) {
      // Learn how late the kernel ends a sleep, so that the next on-time sleep spins just that
      // long. Other sleeps have no use for it and spare the clock read.
      const nanoseconds late = std::chrono::steady_clock::now() - wake_at;
      if (late >= nanoseconds{0}) lateness_ += (std::min(late, MAX_SPIN) - lateness_) / 8;
    }
    break;
  }
  while (std::chrono::steady_clock::now() < deadline) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  return Woke::at_deadline;
}

void make_thread_sleeps_precise() {
  // The kernel may otherwise let a sleep run up to 50 us long to group wake-ups.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace veldorin::platform
