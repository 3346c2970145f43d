// The speaker's sound: turns the generator's timeline (square-wave divisors fixed by the
// sequencer) into audio samples. Shared by every host that makes sound, so that a WAV written by
// the virtual host and the live output sound the same: a band-limited square wave at exactly
// GENERATOR_CLOCK_HZ / divisor Hz, with no DC and a gentle low-pass, well below full scale;
// silence while off and for divisors whose frequency lies above half the sample rate.
// Stretches of the wave with no edge near them are filled in bulk: the filters alone, and nothing
// at all once they have settled into silence.
// Not thread-safe: the caller serialises every call (one mutex around generator_change, render
// and skip_to is enough).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace veldorin::platform {

class SpeakerSynth {
 public:
  // `volume_percent` (0 to 100, clamped) scales the wave where its edges are made, so that a
  // quieter sound is the same clean wave: no louder peak, and no jump when it starts. At 0 every
  // sample is silence while the timeline still runs.
  explicit SpeakerSynth(int sample_rate_hz = 48000, int volume_percent = 100);
  ~SpeakerSynth();
  SpeakerSynth(const SpeakerSynth&) = delete;
  SpeakerSynth& operator=(const SpeakerSynth&) = delete;

  // As AudioSink::generator_change: from cycle `at` on, a square wave of GENERATOR_CLOCK_HZ /
  // divisor Hz, or off for divisor 0; replaces what was scheduled at or after `at`. Changes must
  // come in the order the sink was given them. A change is rendered exactly when it arrives at
  // least 16 samples before the next sample to be rendered; one that comes later takes effect
  // right after what has been rendered (or shaped) already.
  void generator_change(Cycles at, std::uint16_t divisor);

  // The next `count` samples. Sample n is the sound at cycle n * GENERATOR_CLOCK_HZ / rate of the
  // time base; each call continues where the last one ended.
  void render(std::int16_t* out, std::size_t count);

  // Moves the next sample forward to the first one at or after cycle `at` without producing the
  // samples in between (for an output that fell behind the time base); changes passed over still
  // take effect. Does nothing when `at` is not ahead.
  void skip_to(Cycles at);

  // From the next sample on, each sample stands for `cycles` cycles of the time base instead of
  // GENERATOR_CLOCK_HZ / rate: an output whose card runs a little slow or fast plays the time base
  // at the card's own pace, the pitch right on the card's clock. Edges already shaped keep their
  // moment.
  void set_cycles_per_sample(double cycles);
  double cycles_per_sample() const;

  // The cycle of the time base the next rendered sample stands for (rounded down).
  Cycles next_sample_cycle() const;
  int sample_rate_hz() const;

 private:
  struct State;
  State* state_;
};

}  // namespace veldorin::platform
