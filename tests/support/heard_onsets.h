// Where tones begin in a recording of the show's sound: the same finder for the live sound's
// measurement and for the check of what a sound server played, so that both count alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace veldorin::testing {

// An onset: the sound rises past ONSET_LEVEL after QUIET_SAMPLES below QUIET_LEVEL (5 ms at
// 48 kHz). The square wave's first edge reaches about 6500; the filters' tail after a tone is far
// below 200.
inline constexpr int ONSET_LEVEL = 2000;
inline constexpr int QUIET_LEVEL = 200;
inline constexpr std::size_t QUIET_SAMPLES = 240;
// The band-limited edge rings a little ahead of itself: the quiet must have held until this many
// samples before.
inline constexpr std::size_t PRE_RING_SAMPLES = 20;

// Onsets as fractional sample indexes, where the rise crosses ONSET_LEVEL.
inline std::vector<double> onsets(const std::vector<std::int16_t>& s) {
  std::vector<double> found;
  std::int64_t last_loud = -1'000'000;  // the last sample at or above QUIET_LEVEL
  std::vector<std::int64_t> loud_until(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::abs(static_cast<int>(s[i])) >= QUIET_LEVEL) last_loud = static_cast<std::int64_t>(i);
    loud_until[i] = last_loud;
  }
  for (std::size_t i = PRE_RING_SAMPLES + 1; i < s.size(); ++i) {
    const int v = std::abs(static_cast<int>(s[i]));
    const double before = std::abs(static_cast<double>(s[i - 1]));
    if (v < ONSET_LEVEL || before >= ONSET_LEVEL) continue;
    const auto quiet_from = static_cast<std::int64_t>(i - PRE_RING_SAMPLES);
    if (loud_until[i - PRE_RING_SAMPLES] >= quiet_from - static_cast<std::int64_t>(QUIET_SAMPLES)) {
      continue;
    }
    found.push_back(static_cast<double>(i - 1) + (ONSET_LEVEL - before) / (v - before));
  }
  return found;
}

}  // namespace veldorin::testing
