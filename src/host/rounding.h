// Turning reals into whole numbers the way the show's arithmetic does.
#pragma once

#include <cstdint>

namespace veldorin {

// Nearest integer, halves to the even neighbour; "Overflow" outside -32768..32767.
std::int16_t round_to_int(double x);
// The largest whole number not above x, still a real.
double round_down(double x);

}  // namespace veldorin
