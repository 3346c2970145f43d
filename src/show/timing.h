// The show's two ways of waiting, both busy loops on its own thread.
#pragma once

namespace veldorin {

inline constexpr double SECONDS_PER_DAY = 86400.0;
inline constexpr float WRAP_GUARD_SECONDS = 1000.0f;

// Returns at the first clock tick at which the time of day has advanced by `seconds`, across
// midnight too. Gives pending events their turn in every pass.
void delay_seconds(float seconds);

// Returns at the end of the current or next vertical retrace.
void wait_retrace();

}  // namespace veldorin
