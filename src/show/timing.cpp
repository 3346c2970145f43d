#include "show/timing.h"

#include <cmath>

#include "display/screen.h"
#include "host/clock.h"
#include "host/idle.h"
#include "sound/tone_queue.h"

namespace veldorin {

void delay_seconds(float seconds) {
  poll_events();
  // The sum of two 32-bit reals is exact in a double; storing it rounds once, to 32 bits.
  float target = static_cast<float>(static_cast<double>(clock_seconds()) + seconds);
  poll_events();
  bool wrapped_target = false;
  if (target >= SECONDS_PER_DAY) {
    poll_events();
    target = static_cast<float>(static_cast<double>(target) - SECONDS_PER_DAY);
    wrapped_target = true;
  }
  poll_events();
  float previous = -1.0f;
  for (;;) {
    poll_events();
    const float now = clock_seconds();
    poll_events();
    if (now >= target &&
        std::fabs(static_cast<double>(now) - static_cast<double>(target)) < WRAP_GUARD_SECONDS) {
      break;
    }
    // A target that fell after the day's last reading (and so was not moved past midnight) is
    // reached when the clock starts again from 0: no reading of that day could have shown it. A
    // target the day's readings had already passed is left to the rule above.
    if (!wrapped_target && previous >= 0.0f && previous < target &&
        now + SECONDS_PER_DAY / 2 < previous) {
      break;
    }
    previous = now;
    idle_pass(platform::WATCH_CLOCK | WATCH_SOUND | WATCH_EVENTS);
  }
  poll_events();
}

void wait_retrace() {
  poll_events();
  // The port loops watch nothing but the retrace bit; they give no event its turn.
  while ((port_in(DISPLAY_STATUS_PORT) & RETRACE_BIT) == 0) idle_pass(platform::WATCH_RETRACE);
  poll_events();
  while ((port_in(DISPLAY_STATUS_PORT) & RETRACE_BIT) != 0) idle_pass(platform::WATCH_RETRACE);
  poll_events();
}

}  // namespace veldorin
