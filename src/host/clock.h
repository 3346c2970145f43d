// The time of day as the show reads it.
#pragma once

namespace veldorin {

// Seconds since midnight as a 32-bit real, 0 <= value < 86400. It changes once per timer tick.
float clock_seconds();

// The same conversion from a time of day (hours, minutes, seconds, hundredths).
float seconds_of_day(int hours, int minutes, int seconds, int hundredths);

}  // namespace veldorin
