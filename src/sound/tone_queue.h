// The tone queue, its background sequencer and the low-water music event.
//
// Every tone the show asks for becomes a ToneRecord in a ring of 38; a sequencer stepping 1193180 /
// 2048 times a second takes the records one after another and sets the generator's divisor. The
// sequencer is computed lazily on the host's time base: before anything of it is observed it is
// caught up to the current step, which cannot be told apart from stepping it by an interrupt, and
// lets a waiting loop sleep until the next step at which something observable changes.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host.h"

namespace veldorin {

enum class MusicMode { foreground, background };
enum class ToneKind : std::uint8_t { gap = 0, note = 1 };
enum class EnqueueResult { ok, full, bad_frequency };

inline constexpr std::int16_t UNITS_PER_TICK = 22;
inline constexpr int TONE_QUEUE_CAPACITY = 38;
// The divisor of a rest: 1193180 / 18, about 66 kHz, far above hearing.
inline constexpr std::uint16_t REST_DIVISOR = 18;
inline constexpr std::int16_t LOWEST_FREQUENCY = 37;

struct ToneRecord {
  ToneKind kind = ToneKind::gap;
  std::uint16_t duration = 0;  // steps
  std::uint16_t divisor = 0;   // the generator sounds 1193180 / divisor Hz
  friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

struct ToneQueue {
  std::array<ToneRecord, TONE_QUEUE_CAPACITY> ring{};
  int head = 0;   // index of the oldest waiting record
  int count = 0;  // records waiting
  std::uint16_t note_count = 0;
  std::uint16_t remaining = 0;  // steps still to go of the sounding record
  bool running = false;

  // The i-th waiting record, oldest first.
  const ToneRecord& waiting(int i) const { return ring[(head + i) % TONE_QUEUE_CAPACITY]; }
};

struct MusicEvent {
  std::int16_t threshold = 1;
  using Handler = void (*)();
  Handler handler = nullptr;
  bool enabled = false;
  bool suspended = false;
  bool pending = false;
  bool raised = false;
  // The sequencer tests the event exactly while it is armed.
  bool armed() const { return enabled || suspended; }
};

// u units last u + u/2 steps, saturated at 65535.
std::uint16_t units_to_steps(std::uint16_t units);
// 0 is a rest (REST_DIVISOR); 37..32767 give 1193180 / f; anything else has no divisor (0).
std::uint16_t frequency_divisor(std::int16_t frequency);

// Queues one tone of `duration_ticks` clock ticks, or stops all sound when the duration is 0. In
// foreground mode it first waits until the queue is no longer busy.
void sound_tone(std::int16_t frequency, float duration_ticks);
// The one way into the queue. Never waits.
EnqueueResult enqueue_tone(ToneKind kind, std::uint16_t units, std::int16_t frequency);
void start_sequencer();
// Silence at once, empty the queue, stop the sequencer.
void stop_sound();
// True while (note_count | remaining) >= 2: more than one note waits or the sounding record is
// not yet in its last step.
bool queue_busy();
// In foreground mode, waits while the queue is busy; in background mode returns at once.
void wait_foreground();
MusicMode music_mode();
void set_music_mode(MusicMode mode);

using MusicHandler = MusicEvent::Handler;
void on_music_low(std::int16_t threshold, MusicHandler handler);
void music_events_on();
void music_events_off();
void music_events_stop();
// Delivers the music event if it is due: the only place its handler runs.
void poll_events();
// True when the next poll_events would run the handler: the event has come (or was remembered)
// and delivery is on and not held.
bool music_event_due();

// The queue and the event as they stand at the current step.
const ToneQueue& tone_queue();
const MusicEvent& music_event();

// The next cycle at which anything a polling loop can observe of the sound may change (the event
// raised, the queue's counts, a record begun, the stop at an empty ring); platform::NEVER while
// the sequencer is idle.
platform::Cycles next_sound_change();

// How often the ring ran dry while the show was still queuing: the sequencer stopped at an empty
// ring and was started again within DRY_RUN_STEPS. On the virtual host the show is never late and
// this stays 0; on a live host it counts the times the show thread woke too late.
inline constexpr std::int64_t DRY_RUN_STEPS = 32;
std::int64_t dry_runs();

// At the end of the program: no step clock runs any more and nothing plays afterwards.
void release_step_clock();

// Back to the state at program start (tests run many shows in one process).
void reset_sound_state();

}  // namespace veldorin
