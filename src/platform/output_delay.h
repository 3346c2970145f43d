// The live output is the show's time base delayed by one constant: every composed frame is
// presented, and every tone sounds, this long after its moment on the time base. A show thread held
// up for less than this changes nothing anyone can see or hear.
#pragma once

#include "platform/host.h"

namespace veldorin::platform {

// 50 ms: long enough to cover a loaded machine's scheduling stalls and a sound card's own buffer,
// short enough that a key press and its picture still feel immediate.
inline constexpr Cycles LIVE_OUTPUT_DELAY_CYCLES = GENERATOR_CLOCK_HZ / 20;

}  // namespace veldorin::platform
