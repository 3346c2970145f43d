#include "host/clock.h"

#include "platform/host.h"

namespace veldorin {

float seconds_of_day(int hours, int minutes, int seconds, int hundredths) {
  const long n = ((static_cast<long>(hours) * 60 + minutes) * 60 + seconds) * 100 + hundredths;
  // n < 2^24, so the quotient in double is never close enough to a halfway point between two
  // 32-bit reals for the second rounding to differ from rounding n / 100 directly.
  return static_cast<float>(static_cast<double>(n) / 100.0);
}

float clock_seconds() {
  const platform::TimeOfDay t = platform::host().time_of_day();
  return seconds_of_day(t.hours, t.minutes, t.seconds, t.hundredths);
}

}  // namespace veldorin
