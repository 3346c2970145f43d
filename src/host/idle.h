// One pass of a busy loop that has nothing to do until something it watches changes.
#pragma once

#include "platform/host.h"

namespace veldorin {

// Besides the host's own watch bits: the sound's observable state (the music event, the queue).
inline constexpr unsigned WATCH_SOUND = 1u << 8;
// The loop gives music events their turn (it calls poll_events in every pass): an event that has
// come due but not yet been delivered ends the pass's wait at once. The waits inside the sound
// calls deliver no events and must not set this.
inline constexpr unsigned WATCH_EVENTS = 1u << 9;

// Lets the host sleep until the next moment at which anything in `watch` may change.
void idle_pass(unsigned watch);

}  // namespace veldorin
