// The tone queue, its background sequencer and the low-water music event.
// (Placeholder interface: the sound subsystem fills in the behaviour.)
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace veldorin {

enum class MusicMode { foreground, background };
enum class ToneKind : std::uint8_t { gap = 0, note = 1 };
enum class EnqueueResult { ok, full, bad_frequency };

void sound_tone(std::int16_t frequency, float duration_ticks);
EnqueueResult enqueue_tone(ToneKind kind, std::uint16_t units, std::int16_t frequency);
void start_sequencer();
void stop_sound();
bool queue_busy();
void wait_foreground();
MusicMode music_mode();
void set_music_mode(MusicMode mode);

using MusicHandler = void (*)();
void on_music_low(std::int16_t threshold, MusicHandler handler);
void music_events_on();
void music_events_off();
void music_events_stop();
void poll_events();

// The next cycle at which anything a polling loop can observe of the sound may change (the event
// raised, the queue's counts); platform::NEVER while the sequencer is idle.
platform::Cycles next_sound_change();

// At the end of the program: no step clock runs any more and nothing plays afterwards.
void release_step_clock();

// Back to the state at program start (tests run many shows in one process).
void reset_sound_state();

}  // namespace veldorin
