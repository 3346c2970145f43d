#include "host/idle.h"

#include "sound/tone_queue.h"

namespace veldorin {

void idle_pass(unsigned watch) {
  const platform::Cycles wake_by = (watch & WATCH_SOUND) ? next_sound_change() : platform::NEVER;
  platform::host().wait(watch & ~WATCH_SOUND, wake_by);
}

}  // namespace veldorin
