// The speaker's synthesis, as the sound card's thread runs it: one period of 480 samples (10 ms at
// 48 kHz) at a time, over a second of each kind of sound the show makes. The figure to read is the
// time per period against the period's 10 ms. The card's thread sleeps 10 ms between periods while
// other threads run: the "cold" variants first push the synth's tables and state out of the
// caches, as that sleep does, so that what each period fetches from memory is counted too.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/host.h"
#include "platform/speaker_synth.h"

namespace veldorin::bench {
namespace {

using platform::Cycles;
using platform::GENERATOR_CLOCK_HZ;
using platform::STEP_CYCLES;

constexpr int RATE = 48000;
constexpr std::size_t PERIOD = 480;

enum Sound { CAROL, JINGLE, SILENCE };

// A second of the sound, from cycle `from` on.
void schedule(platform::SpeakerSynth& synth, Sound sound, Cycles from) {
  const Cycles to = from + GENERATOR_CLOCK_HZ;
  switch (sound) {
    case CAROL:
      // Notes of about a fifth of a second with a short gap after each.
      for (Cycles at = from, i = 0; at < to; at += 130 * STEP_CYCLES, ++i) {
        synth.generator_change(at, static_cast<std::uint16_t>(i % 2 ? 1355 : 1521));
        synth.generator_change(at + 112 * STEP_CYCLES, 18);
      }
      break;
    case JINGLE:
      // One tone every three steps, melody and sweep by turns.
      for (Cycles at = from, i = 0; at < to; at += 3 * STEP_CYCLES, ++i) {
        synth.generator_change(at, static_cast<std::uint16_t>(i % 2 ? 2280 : 1140));
      }
      break;
    case SILENCE:
      synth.generator_change(from, 18);
      break;
  }
}

// Twice what the second-level cache of a core holds: walking it leaves little of anything else
// in them (a shared last level may still keep some).
constexpr std::size_t SCRUB_BYTES = 4 << 20;

void scrub(std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); i += 64) ++bytes[i];
  benchmark::DoNotOptimize(bytes.data());
}

void run_periods(benchmark::State& state, bool cold) {
  const auto sound = static_cast<Sound>(state.range(0));
  platform::SpeakerSynth synth(RATE);
  std::vector<std::int16_t> out(PERIOD);
  std::vector<std::uint8_t> other(cold ? SCRUB_BYTES : 0);
  constexpr std::int64_t PERIODS_A_SECOND = RATE / PERIOD;
  std::int64_t periods = 0;
  for (auto _ : state) {
    if (periods % PERIODS_A_SECOND == 0 || cold) {
      state.PauseTiming();
      if (periods % PERIODS_A_SECOND == 0) {
        schedule(synth, sound, synth.next_sample_cycle() + 2 * STEP_CYCLES);
      }
      if (cold) scrub(other);
      state.ResumeTiming();
    }
    synth.render(out.data(), PERIOD);
    benchmark::DoNotOptimize(out.data());
    ++periods;
  }
  state.counters["samples_per_s"] =
      benchmark::Counter(static_cast<double>(periods * PERIOD), benchmark::Counter::kIsRate);
}
void speaker_synth_period(benchmark::State& state) {
  run_periods(state, false);
}
BENCHMARK(speaker_synth_period)
    ->ArgName("carol_jingle_silence")
    ->Arg(CAROL)
    ->Arg(JINGLE)
    ->Arg(SILENCE);

void speaker_synth_period_cold(benchmark::State& state) {
  run_periods(state, true);
}
// A fixed count: the walk between periods is not timed, and would otherwise go on for minutes.
BENCHMARK(speaker_synth_period_cold)
    ->Iterations(3000)
    ->ArgName("carol_jingle_silence")
    ->Arg(CAROL)
    ->Arg(JINGLE)
    ->Arg(SILENCE);

}  // namespace
}  // namespace veldorin::bench
