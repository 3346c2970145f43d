#include "host/idle.h"

#include "host/sound_turn.h"

namespace veldorin {

void idle_pass(unsigned watch) {
  // An event can come due between the loop's last poll and this wait: the loop takes it first.
  if ((watch & WATCH_EVENTS) && sound_event_due()) return;
  // While a trace is recorded, every loop also wakes when the sound changes, so that each tone is
  // traced at its own moment and not only when a loop that watches the sound comes to look.
  const bool sound = (watch & WATCH_SOUND) || platform::host().tracing();
  const platform::Cycles wake_by = sound ? next_sound_moment() : platform::NEVER;
  platform::host().wait(watch & ~(WATCH_SOUND | WATCH_EVENTS), wake_by);
}

}  // namespace veldorin
