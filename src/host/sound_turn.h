// The sound's turn in host/'s passes. The tone queue lives above host/, so the sound hands host/
// these three calls when it starts afresh: an idle pass then wakes for the sound's next change and
// gives a due music event its turn, and the fatal path turns the sound off, all without host/
// including the sound.
#pragma once

#include "platform/host.h"

namespace veldorin {

struct SoundTurn {
  // True when a music event has come due that no poll has delivered yet.
  bool (*event_due)() = nullptr;
  // The next cycle at which anything observable of the sound may change (platform::NEVER: none).
  platform::Cycles (*next_change)() = nullptr;
  // Silence at once, the queue emptied.
  void (*stop)() = nullptr;
};

// Registers the sound's calls; each start of the sound registers them again.
void on_sound_turn(const SoundTurn& turn);

// The calls as registered. Before any sound has started the sound has nothing due, never
// changes and has nothing to stop.
bool sound_event_due();
platform::Cycles next_sound_moment();
void silence_sound();

}  // namespace veldorin
