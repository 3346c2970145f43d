#include "platform/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace veldorin::platform {
namespace {

constexpr int RATE = 48000;

std::vector<std::int16_t> render(SpeakerSynth& synth, double seconds) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * RATE));
  // In uneven pieces, as an audio callback would ask.
  for (std::size_t done = 0; done < out.size();) {
    const std::size_t n = std::min<std::size_t>(out.size() - done, 777);
    synth.render(out.data() + done, n);
    done += n;
  }
  return out;
}

// The frequency from the rising zero crossings between `from` and `to` (sample indexes),
// interpolated between samples.
double measured_hz(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double first = -1.0, last = -1.0;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t =
          static_cast<double>(i - 1) + static_cast<double>(-s[i - 1]) / (s[i] - s[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings < 2 ? 0.0 : (crossings - 1.0) * RATE / (last - first);
}

// The amplitude of the component at `hz` (a single-bin DFT with a Hann window).
double magnitude_at(const std::vector<std::int16_t>& s, std::size_t from, std::size_t n,
                    double hz) {
  double re = 0.0, im = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(n);
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * x);
    const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / RATE;
    re += w * s[from + i] * std::cos(phase);
    im += w * s[from + i] * std::sin(phase);
  }
  return std::hypot(re, im) / static_cast<double>(n);
}

TEST(SpeakerSynth, SquareWaveSoundsAtTheGeneratorFrequency) {
  for (const int divisor : {32248, 4554, 2711, 1521, 151}) {
    SpeakerSynth synth(RATE);
    synth.generator_change(0, static_cast<std::uint16_t>(divisor));
    const auto s = render(synth, 10.0);
    const double expected = static_cast<double>(GENERATOR_CLOCK_HZ) / divisor;
    EXPECT_NEAR(measured_hz(s, RATE, s.size()), expected, expected * 2e-6) << divisor;
  }
}

TEST(SpeakerSynth, HighNotesDoNotAlias) {
  // B of octave 6: the naive square's 5th and 7th harmonics would fold back to about 8491 and
  // 7314 Hz at a fifth and a seventh of the fundamental's amplitude.
  SpeakerSynth synth(RATE);
  synth.generator_change(0, 151);
  const auto s = render(synth, 1.5);
  const double f = static_cast<double>(GENERATOR_CLOCK_HZ) / 151;
  const double fundamental = magnitude_at(s, RATE / 2, 32768, f);
  for (const double alias : {RATE - 5 * f, 7 * f - RATE}) {
    EXPECT_LT(magnitude_at(s, RATE / 2, 32768, alias), fundamental * 1e-4) << alias;
  }
}

TEST(SpeakerSynth, LevelIsComfortablyBelowFullScale) {
  SpeakerSynth synth(RATE);
  synth.generator_change(0, 4554);
  const auto s = render(synth, 2.0);
  int peak = 0;
  for (const auto v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_GT(peak, 32767 / 10);
  EXPECT_LT(peak, 32767 / 3);
}

// A tone from silence, a change of pitch, a rest and a high note: every edge the wave has.
std::vector<std::int16_t> melody_at(int volume_percent) {
  SpeakerSynth synth(RATE, volume_percent);
  synth.generator_change(GENERATOR_CLOCK_HZ / 10, 2711);
  synth.generator_change(GENERATOR_CLOCK_HZ / 2, 4554);
  synth.generator_change(GENERATOR_CLOCK_HZ * 8 / 10, 0);
  synth.generator_change(GENERATOR_CLOCK_HZ, 151);
  return render(synth, 1.5);
}

TEST(SpeakerSynth, VolumeScalesTheWholeWaveFromItsFirstEdge) {
  const auto full = melody_at(100);
  int full_peak = 0;
  for (const auto v : full) full_peak = std::max(full_peak, std::abs(static_cast<int>(v)));
  ASSERT_GT(full_peak, 1000);
  struct Case {
    int asked, heard;  // out of range is taken as the nearest end
  };
  for (const auto& c : {Case{100, 100}, Case{99, 99}, Case{50, 50}, Case{25, 25}, Case{1, 1},
                        Case{0, 0}, Case{150, 100}, Case{-5, 0}}) {
    const auto s = melody_at(c.asked);
    ASSERT_EQ(s.size(), full.size());
    // The same wave, smaller: the start of each tone rises as the full one does (no step that
    // clicks), no sample goes past the full wave's, and 0 is silence throughout.
    for (std::size_t i = 0; i < s.size(); ++i) {
      const double want = full[i] * c.heard / 100.0;
      ASSERT_LE(std::abs(s[i] - want), 1.0) << c.asked << "% at sample " << i;
    }
  }
}

TEST(SpeakerSynth, RestsOffAndUnrenderableFrequenciesAreSilent) {
  for (const int divisor : {0, 18, 36, 49}) {
    SpeakerSynth synth(RATE);
    synth.generator_change(0, static_cast<std::uint16_t>(divisor));
    for (const auto v : render(synth, 0.5)) ASSERT_EQ(v, 0) << divisor;
  }
  // A tone, then a rest: the sound dies away and stays away.
  SpeakerSynth synth(RATE);
  synth.generator_change(0, 2711);
  synth.generator_change(GENERATOR_CLOCK_HZ / 2, 18);
  const auto s = render(synth, 1.0);
  for (std::size_t i = RATE * 6 / 10; i < s.size(); ++i) ASSERT_LE(std::abs(s[i]), 4) << i;
}

TEST(SpeakerSynth, ChangesLandOnTheirSampleOfTheTimeBase) {
  SpeakerSynth synth(RATE);
  const Cycles at = 1234567;  // sample 49665.5
  synth.generator_change(at, 2711);
  const auto s = render(synth, 1.5);
  const auto edge = static_cast<std::size_t>(at * RATE / GENERATOR_CLOCK_HZ);
  for (std::size_t i = 0; i + 16 <= edge; ++i) ASSERT_EQ(s[i], 0) << i;
  EXPECT_GT(std::abs(s[edge + 3]), 1000);
  EXPECT_EQ(synth.next_sample_cycle(), static_cast<Cycles>(s.size()) * GENERATOR_CLOCK_HZ / RATE);
}

TEST(SpeakerSynth, ALaterChangeReplacesWhatWasScheduledAfterIt) {
  SpeakerSynth synth(RATE);
  synth.generator_change(GENERATOR_CLOCK_HZ, 2711);   // a tone from 1 s
  synth.generator_change(GENERATOR_CLOCK_HZ / 2, 0);  // cut off before it began
  for (const auto v : render(synth, 2.0)) ASSERT_EQ(v, 0);
}

TEST(SpeakerSynth, SkippingAheadKeepsTheTone) {
  SpeakerSynth synth(RATE);
  synth.generator_change(0, 2711);
  synth.generator_change(3 * GENERATOR_CLOCK_HZ, 0);
  render(synth, 0.1);
  synth.skip_to(2 * GENERATOR_CLOCK_HZ);
  EXPECT_EQ(synth.next_sample_cycle(), 2 * GENERATOR_CLOCK_HZ);
  const auto s = render(synth, 0.5);
  EXPECT_NEAR(measured_hz(s, RATE / 10, s.size()), 1193180.0 / 2711, 0.01);
}

TEST(SpeakerSynth, SkippingAheadFromAnyPlaceKeepsTheWaveItsSize) {
  // The edges passed over still move the level, those just shaped ahead of the skip included:
  // wherever the skip starts against an edge, the wave after it is the tone's own size.
  SpeakerSynth plain(RATE);
  plain.generator_change(0, 2711);
  int plain_peak = 0;
  for (const auto v : render(plain, 0.5)) plain_peak = std::max(plain_peak, std::abs(int{v}));
  for (std::size_t from = 4800; from < 4800 + 64; ++from) {
    SpeakerSynth synth(RATE);
    synth.generator_change(0, 2711);
    std::vector<std::int16_t> before(from), after(RATE / 10);
    synth.render(before.data(), before.size());
    synth.skip_to(2 * GENERATOR_CLOCK_HZ + 77);
    synth.render(after.data(), after.size());
    int peak = 0;
    for (const auto v : after) peak = std::max(peak, std::abs(int{v}));
    ASSERT_LE(peak, plain_peak + plain_peak / 20) << from;
    ASSERT_GT(peak, plain_peak / 2) << from;
  }
}

TEST(SpeakerSynth, AnyPiecesGiveTheSameSamples) {
  // Tones, rests and gaps as a phrase has them, the quiet stretches long and short: rendered a
  // sample at a time (every stretch cut at once) and in whole periods, the samples are the same.
  const auto phrase = [](SpeakerSynth& synth) {
    Cycles at = 1000;
    for (int i = 0; i < 40; ++i) {
      const int divisor = i % 4 == 3 ? 18 : 900 + 137 * (i % 5);
      synth.generator_change(at, static_cast<std::uint16_t>(divisor));
      at += (i % 3 + 1) * 3 * STEP_CYCLES;
    }
    synth.generator_change(at, 0);
  };
  SpeakerSynth whole(RATE), bits(RATE);
  phrase(whole);
  phrase(bits);
  const auto expected = render(whole, 1.5);
  std::vector<std::int16_t> got(expected.size());
  for (auto& v : got) bits.render(&v, 1);
  EXPECT_EQ(got, expected);
}

TEST(SpeakerSynth, StretchedSamplesKeepThePitchOnTheCardsClock) {
  // A card 1.4 % slow or 4 % fast plays each sample for 1.014 or 1/1.04 of its nominal time; each
  // sample then covers that much more (or less) of the time base, so that the tone, counted in
  // samples, is higher or lower by as much, and is exact once the card plays it. A change of
  // pitch (and a stop) still lands on its sample.
  for (const double stretch : {1.014, 1 / 1.04}) {
    SpeakerSynth synth(RATE);
    synth.generator_change(0, 2711);
    synth.generator_change(2 * GENERATOR_CLOCK_HZ, 0);
    render(synth, 0.5);
    const double cycles_per_sample = static_cast<double>(GENERATOR_CLOCK_HZ) / RATE * stretch;
    synth.set_cycles_per_sample(cycles_per_sample);
    const Cycles from = synth.next_sample_cycle();
    const auto s = render(synth, 2.0);
    const double expected = static_cast<double>(GENERATOR_CLOCK_HZ) / 2711 * stretch;
    EXPECT_NEAR(measured_hz(s, RATE / 10, RATE), expected, expected * 2e-6) << stretch;
    const auto stop = static_cast<std::size_t>(static_cast<double>(2 * GENERATOR_CLOCK_HZ - from) /
                                               cycles_per_sample);
    EXPECT_GT(std::abs(s[stop - 30]) + std::abs(s[stop - 31]), 1000) << stretch;
    for (std::size_t i = stop + 2000; i < s.size(); ++i) ASSERT_LE(std::abs(s[i]), 4) << i;
    const double at = static_cast<double>(from) + static_cast<double>(s.size()) * cycles_per_sample;
    EXPECT_NEAR(static_cast<double>(synth.next_sample_cycle()), at, 1.0) << stretch;
  }
}

TEST(SpeakerSynth, APaceSetAtEveryPeriodLeavesTheWaveWhole) {
  // The live output sets the card's pace before every period, while the edges of the next
  // samples are already shaped. A pace a hair from the nominal one moves nothing by an LSB: the
  // edges it lays again keep their residuals and their steps, neither lost nor counted twice.
  const double nominal = static_cast<double>(GENERATOR_CLOCK_HZ) / RATE;
  for (const int divisor : {151, 1355, 2711}) {
    for (const std::size_t period : {480, 37, 1}) {
      SpeakerSynth steady(RATE), paced(RATE);
      for (SpeakerSynth* synth : {&steady, &paced}) {
        synth->generator_change(1000, static_cast<std::uint16_t>(divisor));
        synth->generator_change(GENERATOR_CLOCK_HZ / 4, 0);
      }
      std::vector<std::int16_t> expected(RATE / 2), got(RATE / 2);
      int worst = 0;
      for (std::size_t done = 0, k = 0; done < got.size(); done += period, ++k) {
        const std::size_t n = std::min(period, got.size() - done);
        paced.set_cycles_per_sample(nominal * (k % 2 == 0 ? 1 + 1e-12 : 1 - 1e-12));
        steady.render(expected.data() + done, n);
        paced.render(got.data() + done, n);
        for (std::size_t i = done; i < done + n; ++i) {
          worst = std::max(worst, std::abs(expected[i] - got[i]));
        }
      }
      EXPECT_LE(worst, 1) << divisor << " in periods of " << period;
    }
  }
}

TEST(SpeakerSynth, AJumpOfPaceAmidEdgesNeitherClicksNorSticks) {
  // A card's pace is learnt by jumps of up to 8 % while it starts. Wherever such a jump falls
  // against an edge (its residual half laid, its step taken or not), the wave keeps its size,
  // and once the tone stops the sound dies away as after any other.
  const double nominal = static_cast<double>(GENERATOR_CLOCK_HZ) / RATE;
  SpeakerSynth plain(RATE);
  plain.generator_change(0, 2711);
  int plain_peak = 0;
  for (const auto v : render(plain, 0.5)) plain_peak = std::max(plain_peak, std::abs(int{v}));
  for (const double jump : {1.08, 1 / 1.08}) {
    // An edge every 55 samples: 64 cut points cover every place against one.
    for (std::size_t cut = 4800; cut < 4800 + 64; ++cut) {
      SpeakerSynth synth(RATE);
      synth.generator_change(0, 2711);
      synth.generator_change(GENERATOR_CLOCK_HZ / 4, 0);
      std::vector<std::int16_t> before(cut), after(RATE);
      synth.render(before.data(), before.size());
      synth.set_cycles_per_sample(nominal * jump);
      synth.render(after.data(), after.size());
      int peak = 0;
      for (const auto v : after) peak = std::max(peak, std::abs(int{v}));
      ASSERT_LE(peak, plain_peak + plain_peak / 20) << jump << " at " << cut;
      for (std::size_t i = RATE * 3 / 4; i < after.size(); ++i) {
        ASSERT_LE(std::abs(after[i]), 4) << jump << " at " << cut << ", sample " << i;
      }
    }
  }
}

TEST(SpeakerSynth, APaceFarFromTheNominalOneStillKeepsThePitch) {
  // Samples that each cover an eightieth of their nominal time stretch the edges already shaped
  // far ahead of the next sample: B of octave 6 becomes 98.8 Hz, in pieces of any size.
  const double stretch = 1.0 / 80;
  const double cycles_per_sample = static_cast<double>(GENERATOR_CLOCK_HZ) / RATE * stretch;
  SpeakerSynth whole(RATE), bits(RATE);
  for (SpeakerSynth* synth : {&whole, &bits}) {
    synth->generator_change(0, 151);
    std::vector<std::int16_t> start(RATE / 10);
    synth->render(start.data(), start.size());
    synth->set_cycles_per_sample(cycles_per_sample);
  }
  const auto s = render(whole, 2.0);
  std::vector<std::int16_t> got(s.size());
  for (auto& v : got) bits.render(&v, 1);
  EXPECT_EQ(got, s);
  const double expected = static_cast<double>(GENERATOR_CLOCK_HZ) / 151 * stretch;
  EXPECT_NEAR(measured_hz(s, RATE / 10, s.size()), expected, expected * 2e-6);
}

}  // namespace
}  // namespace veldorin::platform
