// The live time base and the way the show's thread sleeps on it. The time base counts
// generator-clock cycles from the start of the show on the system's monotonic clock; a sleep ends
// at a moment of it, or earlier when another thread wakes the sleeper or watched input arrives.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <type_traits>

#include "platform/host.h"

namespace veldorin::platform {

using SteadyTime = std::chrono::steady_clock::time_point;

// Read from every thread of the live host. Its start moves only forward, and only when the show
// was held up for longer than the output's delay: the whole output then pauses for that long
// rather than losing what the show did meanwhile.
class LiveTimeBase {
 public:
  LiveTimeBase() : LiveTimeBase(std::chrono::steady_clock::now()) {}
  explicit LiveTimeBase(SteadyTime start) : start_ns_(start.time_since_epoch().count()) {}

  Cycles now() const { return cycles_at(std::chrono::steady_clock::now()); }
  Cycles cycles_at(SteadyTime t) const;
  // The first moment at which now() has reached `at`; the far future for NEVER.
  SteadyTime moment_of(Cycles at) const;
  SteadyTime start() const { return SteadyTime(SteadyTime::duration(start_ns_.load())); }

  // The time base starts again from 0 now (before anything has been timed on it), the show at
  // its start.
  void restart() {
    start_ns_ = std::chrono::steady_clock::now().time_since_epoch().count();
    show_at_ = 0;
  }
  // The time base stands still for `cycles`: every moment from now on comes that much later.
  void hold_back(Cycles cycles);

  // The show's thread tells where it stands: the cycle its sleep ends at while it sleeps, its own
  // moment while it runs, NEVER while it waits for nothing but input (no hold-up follows that).
  void show_at(Cycles at) { show_at_.store(at); }
  // The time base as the sound card's thread must read it. After the whole process was stopped
  // (SIGSTOP, a job stopped in its shell, a
  // debugger) every thread resumes at once, and the card's often
  // asks before the show's thread has woken to hold the time base back: read plainly, the time
  // base would then stand the whole stop ahead of where it is about to be, the sound would jump
  // forward by the stop and then wait, period after period, for the time base to catch up. While
  // the show's thread is held up for longer than the output's delay, its moment is where the time
  // base will stand (`show_held_up` then says so).
  Cycles settled_now(bool& show_held_up) const;
  // How often the time base has stood still so far: a reader that finds it changed knows that
  // the time base jumped back against the wall clock since it last looked.
  std::int64_t hold_backs() const { return hold_backs_.load(std::memory_order_relaxed); }

 private:
  static_assert(std::is_same_v<SteadyTime::duration, std::chrono::nanoseconds>);
  std::atomic<std::int64_t> start_ns_;
  std::atomic<Cycles> show_at_{NEVER};
  std::atomic<std::int64_t> hold_backs_{0};
};

// The local time of day at a moment, in hundredths since midnight.
std::int64_t local_hundredths_at_now();

class Sleeper {
 public:
  enum class Woke { at_deadline, by_wake, by_input };

  Sleeper();
  ~Sleeper();
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;

  // From any thread: the sleep under way (or the next one) ends at once.
  void wake();

  // Sleeps until `deadline`, until wake(), or until `input_fd` (if not -1) has something to read
  // or has reached its end. A sleep that must end on time (`on_time`) is cut short by the kernel's
  // usual lateness and the rest is spun; any other sleep may end a little late.
  Woke sleep_until(SteadyTime deadline, bool on_time, int input_fd = -1);

 private:
  bool drain();

  int event_fd_ = -1;
  std::chrono::nanoseconds lateness_;
};

// Sleeps of the calling thread end as close to their deadline as the kernel can manage.
void make_thread_sleeps_precise();

}  // namespace veldorin::platform
