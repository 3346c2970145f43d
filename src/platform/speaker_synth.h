// The speaker's sound: turns the generator's timeline (square-wave divisors fixed by the
// sequencer) into audio samples. Shared by every host that makes sound, so that a WAV written by
// the virtual host and the live output sound the same. Not thread-safe: the caller serialises.
// (Interface only until the sound subsystem lands.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace veldorin::platform {

class SpeakerSynth {
 public:
  explicit SpeakerSynth(int sample_rate_hz = 48000);
  ~SpeakerSynth();
  SpeakerSynth(const SpeakerSynth&) = delete;
  SpeakerSynth& operator=(const SpeakerSynth&) = delete;

  // As AudioSink::generator_change: from cycle `at` on, a square wave of GENERATOR_CLOCK_HZ /
  // divisor Hz, or off for divisor 0; replaces what was scheduled at or after `at`.
  void generator_change(Cycles at, std::uint16_t divisor);

  // The next `count` samples. Sample n is the sound at cycle n * GENERATOR_CLOCK_HZ / rate of the
  // time base; each call continues where the last one ended.
  void render(std::int16_t* out, std::size_t count);

  // The cycle of the time base the next rendered sample stands for.
  Cycles next_sample_cycle() const;
  int sample_rate_hz() const;

 private:
  struct State;
  State* state_;
};

}  // namespace veldorin::platform
