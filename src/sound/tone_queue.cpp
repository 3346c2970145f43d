#include "sound/tone_queue.h"

// Placeholder until the sequencer lands: nothing sounds and no event is raised.
namespace veldorin {
namespace {
MusicMode mode = MusicMode::foreground;
}

void sound_tone(std::int16_t, float) {}
EnqueueResult enqueue_tone(ToneKind, std::uint16_t, std::int16_t) {
  return EnqueueResult::ok;
}
void start_sequencer() {}
void stop_sound() {}
bool queue_busy() {
  return false;
}
void wait_foreground() {}
MusicMode music_mode() {
  return mode;
}
void set_music_mode(MusicMode m) {
  mode = m;
}
void on_music_low(std::int16_t, MusicHandler) {}
void music_events_on() {}
void music_events_off() {}
void music_events_stop() {}
void poll_events() {}
platform::Cycles next_sound_change() {
  return platform::NEVER;
}
void release_step_clock() {}
void reset_sound_state() {
  mode = MusicMode::foreground;
}

}  // namespace veldorin
