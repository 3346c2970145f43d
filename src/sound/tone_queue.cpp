#include "sound/tone_queue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host/errors.h"
#include "host/idle.h"
#include "host/sound_turn.h"

namespace veldorin {
namespace {

using platform::Cycles;
using platform::STEP_CYCLES;
using Step = std::int64_t;

ToneQueue queue;
MusicEvent event;
MusicMode mode = MusicMode::foreground;

// The sequencer has performed every step up to and including this one (while running).
Step last_step = 0;
// While running: the step at which the record after the last queued one would be taken.
Step tail_step = 0;
// A record has been taken since the last start, so the generator's output is audible.
bool sounding = false;
// The program has ended: the sequencer never starts again.
bool released = false;
// The step of the last stop at an empty ring after something had sounded (-1: none yet).
Step ran_dry_at = -1;
std::int64_t dry_run_count = 0;

platform::Host& h() {
  return platform::host();
}

// A record of 0 steps is over at the very next step, like one of 1.
Step effective_steps(const ToneRecord& r) {
  return std::max<Step>(r.duration, 1);
}

void trace_silence(Step step) {
  if (h().tracing()) h().trace("silence", {{"step", std::int64_t{step}}});
}

void trace_tone(Step step, const ToneRecord& r) {
  if (!h().tracing()) return;
  h().trace("tone", {{"step", std::int64_t{step}},
                     {"kind", std::string(r.kind == ToneKind::note ? "note" : "gap")},
                     {"divisor", std::int64_t{r.divisor}},
                     {"steps", std::int64_t{r.duration}}});
}

// Hands a waiting record's start to the speaker's timeline as soon as that start is fixed, so
// that the output never learns of a change late. The silence after it is handed too; a record
// queued behind it replaces that silence.
void schedule_at_tail(const ToneRecord& r) {
  h().audio().generator_change(tail_step * STEP_CYCLES, r.divisor);
  tail_step += effective_steps(r);
  h().audio().generator_change(tail_step * STEP_CYCLES, 0);
}

void empty_queue() {
  queue.head = 0;
  queue.count = 0;
  queue.note_count = 0;
  queue.remaining = 0;
  queue.running = false;
}

// One step of the sequencer, performed at `last_step`.
void sequencer_step() {
  if (queue.remaining != 0) {
    --queue.remaining;
    if (queue.remaining != 0) return;
  }
  if (queue.count == 0) {
    // The generator's switching off at this step was handed to the timeline with the last record.
    if (sounding) {
      trace_silence(last_step);
      ran_dry_at = last_step;
    }
    sounding = false;
    empty_queue();
    return;
  }
  const ToneRecord r = queue.ring[queue.head];
  queue.head = (queue.head + 1) % TONE_QUEUE_CAPACITY;
  --queue.count;
  if (r.kind == ToneKind::note) {
    if (event.armed() && queue.note_count == static_cast<std::uint16_t>(event.threshold)) {
      event.raised = true;
    }
    --queue.note_count;
  }
  queue.remaining = r.duration;
  sounding = true;
  trace_tone(last_step, r);
}

// Performs every step due up to the current one. Steps that only count down a long record are
// taken in one stride.
void catch_up() {
  if (!queue.running) return;
  const Step target = h().now() / STEP_CYCLES;
  while (queue.running && last_step < target) {
    if (queue.remaining > 1) {
      const Step stride = std::min<Step>(queue.remaining - 1, target - last_step);
      queue.remaining = static_cast<std::uint16_t>(queue.remaining - stride);
      last_step += stride;
      continue;
    }
    ++last_step;
    sequencer_step();
  }
}

// Stops at once, at the current cycle: whatever was handed to the timeline after it is cut off.
void cut_off() {
  if (queue.running && (sounding || queue.count > 0)) {
    h().audio().generator_change(h().now(), 0);
  }
  if (queue.running && sounding) trace_silence(h().now() / STEP_CYCLES);
  sounding = false;
  empty_queue();
}

}  // namespace

std::uint16_t units_to_steps(std::uint16_t units) {
  const std::uint32_t steps = std::uint32_t{units} + units / 2u;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(steps, 65535u));
}

std::uint16_t frequency_divisor(std::int16_t frequency) {
  if (frequency == 0) return REST_DIVISOR;
  if (frequency < LOWEST_FREQUENCY) return 0;
  return static_cast<std::uint16_t>(platform::GENERATOR_CLOCK_HZ / frequency);
}

EnqueueResult enqueue_tone(ToneKind kind, std::uint16_t units, std::int16_t frequency) {
  catch_up();
  if (kind == ToneKind::gap) frequency = 0;
  if (queue.count >= TONE_QUEUE_CAPACITY) return EnqueueResult::full;
  const std::uint16_t divisor = frequency_divisor(frequency);
  if (divisor == 0) return EnqueueResult::bad_frequency;
  const ToneRecord r{kind, units_to_steps(units), divisor};
  queue.ring[(queue.head + queue.count) % TONE_QUEUE_CAPACITY] = r;
  ++queue.count;
  if (kind == ToneKind::note) ++queue.note_count;
  if (queue.running) schedule_at_tail(r);
  return EnqueueResult::ok;
}

void start_sequencer() {
  catch_up();
  if (queue.running || released) return;
  queue.running = true;
  queue.remaining = 0;
  sounding = false;
  last_step = h().now() / STEP_CYCLES;
  if (ran_dry_at >= 0 && queue.count > 0 && last_step - ran_dry_at < DRY_RUN_STEPS) {
    ++dry_run_count;
  }
  ran_dry_at = -1;
  // The first record is taken at the next step.
  tail_step = last_step + 1;
  for (int i = 0; i < queue.count; ++i) {
    const ToneRecord& r = queue.waiting(i);
    h().audio().generator_change(tail_step * STEP_CYCLES, r.divisor);
    tail_step += effective_steps(r);
  }
  if (queue.count > 0) h().audio().generator_change(tail_step * STEP_CYCLES, 0);
}

void stop_sound() {
  catch_up();
  cut_off();
}

bool queue_busy() {
  catch_up();
  return (queue.note_count | queue.remaining) >= 2;
}

void wait_foreground() {
  if (mode != MusicMode::foreground) return;
  // Watches nothing but the queue: no event is delivered while the show waits here.
  while (queue_busy()) idle_pass(WATCH_SOUND);
}

MusicMode music_mode() {
  return mode;
}

void set_music_mode(MusicMode m) {
  mode = m;
}

void sound_tone(std::int16_t frequency, float duration_ticks) {
  // The float's bit pattern (copied rather than cast: the web build's library has no bit_cast).
  static_assert(sizeof(float) == sizeof(std::uint32_t));
  std::uint32_t bits = 0;
  std::memcpy(&bits, &duration_ticks, sizeof bits);
  if ((bits & 0x80000000u) != 0) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  // Only the upper half of the pattern is looked at: the tiniest denormals count as zero too.
  if ((bits >> 16) == 0) {
    stop_sound();
    return;
  }
  const double duration = duration_ticks;
  if (!std::isfinite(duration) || std::nearbyint(duration) > 65535.0) {
    raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  }
  const double units = std::min(std::nearbyint(duration * UNITS_PER_TICK), 65535.0);
  if (units == 0.0) return;
  wait_foreground();
  for (;;) {
    const auto result = enqueue_tone(ToneKind::note, static_cast<std::uint16_t>(units), frequency);
    if (result == EnqueueResult::ok) break;
    if (result == EnqueueResult::bad_frequency) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
    idle_pass(WATCH_SOUND);  // full: the sequencer frees room as it takes records
  }
  start_sequencer();
}

void on_music_low(std::int16_t threshold, MusicHandler handler) {
  if (threshold < 1 || threshold > 32) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  catch_up();
  event.threshold = threshold;
  event.handler = handler;
}

void music_events_on() {
  catch_up();
  event.enabled = true;
  event.suspended = false;
}

void music_events_off() {
  catch_up();
  event.enabled = false;
  event.suspended = false;
  event.pending = false;
  // An occurrence no poll has noticed yet is dropped with the rest.
  event.raised = false;
}

void music_events_stop() {
  catch_up();
  event.suspended = true;
}

void poll_events() {
  catch_up();
  if (event.raised) {
    event.raised = false;
    if (event.armed()) event.pending = true;
  }
  if (event.enabled && !event.suspended && event.pending && event.handler != nullptr) {
    event.pending = false;
    event.suspended = true;
    event.handler();
    if (event.enabled) event.suspended = false;
  }
}

bool music_event_due() {
  catch_up();
  const bool noticed = event.pending || (event.raised && event.armed());
  return noticed && event.enabled && !event.suspended && event.handler != nullptr;
}

const ToneQueue& tone_queue() {
  catch_up();
  return queue;
}

const MusicEvent& music_event() {
  catch_up();
  return event;
}

platform::Cycles next_sound_change() {
  catch_up();
  if (!queue.running) return platform::NEVER;
  Step step = last_step + 1;  // a record taken, or the stop at an empty ring
  if (queue.remaining >= 2) {
    // The next record is taken when this one ends; before that, only its last step can matter,
    // and only when at most one note waits (queue_busy turns false there).
    step = last_step + queue.remaining;
    if (queue.note_count <= 1) step -= 1;
  }
  return step * STEP_CYCLES;
}

std::int64_t dry_runs() {
  return dry_run_count;
}

void release_step_clock() {
  stop_sound();
  released = true;
}

void reset_sound_state() {
  // The sound starts afresh here, so it hands host/ its turn here too: host/ cannot include it.
  on_sound_turn({music_event_due, next_sound_change, stop_sound});
  queue = ToneQueue{};
  event = MusicEvent{};
  mode = MusicMode::foreground;
  last_step = 0;
  tail_step = 0;
  sounding = false;
  released = false;
  ran_dry_at = -1;
  dry_run_count = 0;
}

}  // namespace veldorin
