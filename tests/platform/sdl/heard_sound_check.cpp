// What a sound server played of the live show against the render tool's sound of the same show.
// The recording (a null sink's monitor) runs on the server's clock from before the show started;
// the rendered WAV starts at the show's cycle 0. Between two hold-ups of the time base (the
// live trace's `resync` events: the show was stopped longer than the output's delay) every sample
// of the show is heard at one offset; each hold-up moves it on by the cycles held, and the sound
// goes on from there. This finds the first offset from the tones' onsets, follows it through the
// hold-ups, and checks:
//   - every onset of the rendered show is heard at its place within --onset-ms (1 ms);
//   - every window of 0.5 s with sound correlates at least --correlation (0.999) with the rendered
//     one, aligned between the samples, their median at least --median (0.999), and a window
//     silent in the show is silent when heard;
//   - after each hold-up the sound is back at once: the first onset after it is heard no more
//     than --silence-ms (50 ms) after its place.
//
//   veldorin-heard-sound-check --rendered SHOW.wav --heard RECORDING.wav --trace LIVE.jsonl
//       [--correlation C] [--onset-ms MS] [--silence-ms MS] [--from SECONDS] [--until SECONDS]
//       [--list]
//
// Both WAVs are 16-bit mono at the same rate. --from checks from that moment of the show on (the
// sound card's first request: a sound server may take a moment to start a new stream), --until
// only up to it (a show ended early); --list prints every window's correlation. Prints its figures,
// one line each; exit status 1 when a check fails.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/heard_onsets.h"

namespace {

using veldorin::platform::GENERATOR_CLOCK_HZ;

struct Wav {
  int rate = 0;
  std::vector<std::int16_t> samples;
};

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A recorder that was stopped by a signal may leave the data chunk's size unwritten (0 or the
// largest number): the data are whatever follows its header.
std::optional<Wav> read_wav(const char* path, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    why = std::string(path) + " is not a WAV file";
    return std::nullopt;
  }
  Wav wav;
  int channels = 0, bits = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = le32(&bytes[at + 4]);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
      channels = bytes[at + 10] | (bytes[at + 11] << 8);
      wav.rate = static_cast<int>(le32(&bytes[at + 12]));
      bits = bytes[at + 22] | (bytes[at + 23] << 8);
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      if (channels != 1 || bits != 16) {
        why = std::string(path) + " is not 16-bit mono";
        return std::nullopt;
      }
      const std::size_t begin = at + 8;
      std::size_t end = bytes.size();
      if (size != 0 && size != 0xffffffffu) end = std::min(end, begin + size);
      wav.samples.resize((end - begin) / 2);
      for (std::size_t i = 0; i < wav.samples.size(); ++i) {
        wav.samples[i] =
            static_cast<std::int16_t>(bytes[begin + 2 * i] | (bytes[begin + 2 * i + 1] << 8));
      }
      return wav;
    }
    at += 8 + size + (size & 1);
  }
  why = std::string(path) + " has no sound data";
  return std::nullopt;
}

struct HoldUp {
  std::int64_t cycle;   // the show's moment the time base waited at
  std::int64_t cycles;  // how long it waited
};

// A whole-number field of a trace event, if it has one.
std::optional<std::int64_t> number_of(const nlohmann::json& event, const char* key) {
  const auto at = event.find(key);
  if (at == event.end() || !at->is_number_integer()) return std::nullopt;
  return at->get<std::int64_t>();
}

std::vector<HoldUp> read_hold_ups(const char* path, std::int64_t& sound_resyncs) {
  std::ifstream in(path);
  std::vector<HoldUp> list;
  std::string line;
  sound_resyncs = 0;
  while (std::getline(in, line)) {
    const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object()) continue;
    const std::string ev = event.value("ev", "");
    if (ev == "resync") {
      const auto cycle = number_of(event, "cycle");
      const auto cycles = number_of(event, "cycles");
      if (cycle && cycles) list.push_back({*cycle, *cycles});
    } else if (ev == "sound_resync") {
      sound_resyncs = number_of(event, "count").value_or(sound_resyncs);
    }
  }
  return list;
}

// Onsets are found as the live sound's own measurement finds them.
using veldorin::testing::onsets;

// The heard onset nearest `at` within `reach` samples, if any.
std::optional<double> nearest(const std::vector<double>& sorted, double at, double reach) {
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), at - reach);
  std::optional<double> best;
  for (auto i = it; i != sorted.end() && *i <= at + reach; ++i) {
    if (!best || std::fabs(*i - at) < std::fabs(*best - at)) best = *i;
  }
  return best;
}

// The recording `fraction` of a sample after its sample `at`, read through a windowed sinc of
// SINC_TAPS on each side (the sound is band-limited), its weights kept for PHASES steps of the
// fraction.
constexpr int SINC_TAPS = 12;
constexpr int PHASES = 256;
struct SincTable {
  double weights[PHASES + 1][2 * SINC_TAPS];
  SincTable() {
    for (int p = 0; p <= PHASES; ++p) {
      const double fraction = static_cast<double>(p) / PHASES;
      for (int k = -SINC_TAPS + 1; k <= SINC_TAPS; ++k) {
        const double x = fraction - k;
        const double sinc = x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x);
        const double hann = 0.5 + 0.5 * std::cos(M_PI * x / SINC_TAPS);
        weights[p][k + SINC_TAPS - 1] = sinc * hann;
      }
    }
  }
};
const SincTable sinc_table;

double between(const std::vector<std::int16_t>& s, std::int64_t at, double fraction) {
  const double whole = std::floor(fraction);
  at += static_cast<std::int64_t>(whole);
  const auto p = static_cast<int>(std::lround((fraction - whole) * PHASES));
  const double* w = sinc_table.weights[std::clamp(p, 0, PHASES)];
  double sum = 0;
  for (int k = -SINC_TAPS + 1; k <= SINC_TAPS; ++k) {
    const std::int64_t i = at + k;
    if (i < 0 || i >= static_cast<std::int64_t>(s.size())) continue;
    sum += s[static_cast<std::size_t>(i)] * w[k + SINC_TAPS - 1];
  }
  return sum;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int usage() {
  std::fprintf(stderr,
               "usage: veldorin-heard-sound-check --rendered SHOW.wav --heard RECORDING.wav "
               "--trace LIVE.jsonl [--correlation C] [--onset-ms MS] [--silence-ms MS] "
               "[--median C] [--from SECONDS] [--until SECONDS] [--list]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* rendered_path = nullptr;
  const char* heard_path = nullptr;
  const char* trace_path = nullptr;
  double min_correlation = 0.999, onset_ms = 1.0, silence_ms = 50.0, until_seconds = 1e9;
  double from_seconds = 0, min_median = 0.999;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--list") {
      list = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    if (a == "--rendered")
      rendered_path = v;
    else if (a == "--heard")
      heard_path = v;
    else if (a == "--trace")
      trace_path = v;
    else if (a == "--correlation")
      min_correlation = std::atof(v);
    else if (a == "--onset-ms")
      onset_ms = std::atof(v);
    else if (a == "--silence-ms")
      silence_ms = std::atof(v);
    else if (a == "--until")
      until_seconds = std::atof(v);
    else if (a == "--from")
      from_seconds = std::atof(v);
    else if (a == "--median")
      min_median = std::atof(v);
    else
      return usage();
  }
  if (rendered_path == nullptr || heard_path == nullptr || trace_path == nullptr) return usage();
  std::string why;
  const auto rendered = read_wav(rendered_path, why);
  const auto heard = rendered ? read_wav(heard_path, why) : std::nullopt;
  if (!rendered || !heard) {
    std::fprintf(stderr, "veldorin-heard-sound-check: %s\n", why.c_str());
    return 2;
  }
  if (rendered->rate != heard->rate) {
    std::fprintf(stderr, "veldorin-heard-sound-check: the rates differ (%d and %d Hz)\n",
                 rendered->rate, heard->rate);
    return 2;
  }
  const double rate = rendered->rate;
  const double per_ms = rate / 1000.0;
  std::int64_t sound_resyncs = 0;
  const std::vector<HoldUp> hold_ups = read_hold_ups(trace_path, sound_resyncs);
  const auto& show = rendered->samples;
  const auto& rec = heard->samples;
  const double show_end = std::min(static_cast<double>(show.size()), until_seconds * rate);
  const double show_from = from_seconds * rate;

  // Where each stretch between hold-ups starts on the show's samples, and how much later the
  // recording has it than the stretch before.
  std::vector<double> stretch_start{0}, stretch_shift{0};
  for (const HoldUp& h : hold_ups) {
    stretch_start.push_back(static_cast<double>(h.cycle) * rate / GENERATOR_CLOCK_HZ);
    stretch_shift.push_back(static_cast<double>(h.cycles) * rate / GENERATOR_CLOCK_HZ);
  }
  const auto stretch_of = [&](double at) {
    std::size_t k = 0;
    while (k + 1 < stretch_start.size() && at >= stretch_start[k + 1]) ++k;
    return k;
  };

  const std::vector<double> show_onsets = onsets(show);
  const std::vector<double> heard_onsets = onsets(rec);
  if (show_onsets.empty() || heard_onsets.empty()) {
    std::printf("FAIL: no tones %s\n", show_onsets.empty() ? "in the rendered show" : "heard");
    return 1;
  }
  // The first offset: the one that pairs the most onsets of the first stretch within a
  // millisecond, among those that put one of the show's first onsets on one of the first heard.
  const double first_end = stretch_start.size() > 1 ? stretch_start[1] : show_end;
  double offset = 0;
  std::size_t best_pairs = 0;
  // (The very first tones may fall in the moments the sound card takes to settle.)
  const auto first = static_cast<std::size_t>(
      std::lower_bound(show_onsets.begin(), show_onsets.end(), show_from) - show_onsets.begin());
  for (std::size_t c = 0; c < std::min<std::size_t>(heard_onsets.size(), 30) * 10; ++c) {
    if (first + c % 10 >= show_onsets.size()) continue;
    const double candidate = heard_onsets[c / 10] - show_onsets[first + c % 10];
    std::size_t pairs = 0;
    for (const double o : show_onsets) {
      if (o < show_from) continue;
      if (o >= first_end) break;
      if (nearest(heard_onsets, o + candidate, per_ms)) ++pairs;
    }
    if (pairs > best_pairs) {
      best_pairs = pairs;
      offset = candidate;
    }
  }

  // Each stretch's offset: the last one moved on by the hold-up, then set to the median of its
  // pairs (the sound card's clock followed anew after a stop may stand a little apart).
  std::vector<double> stretch_offset(stretch_start.size());
  int failures = 0;
  double worst_onset_ms = 0, drift_ms = 0;
  std::size_t paired = 0, missed = 0;
  for (std::size_t k = 0; k < stretch_start.size(); ++k) {
    const double expected = (k == 0 ? offset : stretch_offset[k - 1]) + stretch_shift[k];
    const double end = k + 1 < stretch_start.size() ? stretch_start[k + 1] : show_end;
    std::vector<double> diffs;
    for (const double o : show_onsets) {
      if (o < stretch_start[k] || o >= end) continue;
      if (const auto h = nearest(heard_onsets, o + expected, 20 * per_ms)) diffs.push_back(*h - o);
    }
    stretch_offset[k] = diffs.empty() ? expected : median(diffs);
    drift_ms = std::max(drift_ms, std::fabs(stretch_offset[k] - expected) / per_ms);
  }
  for (const double o : show_onsets) {
    if (o >= show_end) break;
    if (o < show_from) continue;
    const std::size_t k = stretch_of(o);
    // What the sound had not played yet when the process stopped, back to the output's delay
    // before the stop, and the moments the time base passed during the stop before the show's
    // deadline (a frame's wait) are not heard, by design.
    const double end = k + 1 < stretch_start.size() ? stretch_start[k + 1] - 80 * per_ms : show_end;
    if (o >= end) continue;
    const auto h = nearest(heard_onsets, o + stretch_offset[k], 5 * per_ms);
    if (!h) {
      ++missed;
      if (missed <= 5) std::printf("onset at %.3f s of the show not heard\n", o / rate);
      continue;
    }
    ++paired;
    worst_onset_ms = std::max(worst_onset_ms, std::fabs(*h - o - stretch_offset[k]) / per_ms);
  }
  std::printf("onsets: %zu paired, %zu not heard, the farthest %.3f ms from its place\n", paired,
              missed, worst_onset_ms);
  std::printf(
      "stretches: %zu (hold-ups %zu), the offset moved on by the hold-ups to within "
      "%.3f ms; sound_resync: %lld\n",
      stretch_start.size(), hold_ups.size(), drift_ms, static_cast<long long>(sound_resyncs));
  if (missed > 0 || worst_onset_ms > onset_ms) {
    std::printf("FAIL: onsets are not all heard within %.3f ms\n", onset_ms);
    ++failures;
  }

  // Windows of 0.5 s, each aligned to the nearest sample within a millisecond.
  const auto window = static_cast<std::size_t>(rate / 2);
  const auto lag_reach = static_cast<int>(per_ms);
  double worst_correlation = 1, worst_at = 0;
  std::size_t windows = 0, silent = 0, loud_in_silence = 0;
  std::vector<double> correlations;
  for (std::size_t w = 0; w + window <= static_cast<std::size_t>(show_end); w += window) {
    if (static_cast<double>(w) < show_from) continue;
    const std::size_t k = stretch_of(static_cast<double>(w));
    const double end =
        k + 1 < stretch_start.size() ? stretch_start[k + 1] - 100 * per_ms : show_end;
    // The output's delay after a hold-up belongs to the stop.
    if (static_cast<double>(w) < stretch_start[k] + (k > 0 ? silence_ms * per_ms : 0) ||
        static_cast<double>(w + window) > end) {
      continue;
    }
    const auto base =
        static_cast<std::int64_t>(std::llround(static_cast<double>(w) + stretch_offset[k]));
    if (base - lag_reach < 0 || base + lag_reach + static_cast<std::int64_t>(window) >
                                    static_cast<std::int64_t>(rec.size())) {
      std::printf("FAIL: the recording ends before %.1f s of the show\n",
                  static_cast<double>(w) / rate);
      ++failures;
      break;
    }
    double ss = 0;
    for (std::size_t i = 0; i < window; ++i) ss += static_cast<double>(show[w + i]) * show[w + i];
    if (ss < static_cast<double>(window) * 100.0 *
                 100.0) {  // a quiet window of the show: quiet when heard too
      ++silent;
      double hh = 0;
      for (std::size_t i = 0; i < window; ++i)
        hh += static_cast<double>(rec[base + i]) * rec[base + i];
      if (hh > static_cast<double>(window) * 400.0 * 400.0) ++loud_in_silence;
      continue;
    }
    // The live sound samples the same edges at another phase of the sample clock: the nearest
    // whole lag first, then the recording read between its samples around it.
    int best_lag = 0;
    double best = -1;
    for (int lag = -lag_reach; lag <= lag_reach; ++lag) {
      double sh = 0, hh = 0;
      for (std::size_t i = 0; i < window; ++i) {
        const double h = rec[base + lag + static_cast<std::int64_t>(i)];
        sh += show[w + i] * h;
        hh += h * h;
      }
      if (hh > 0 && sh / std::sqrt(ss * hh) > best) {
        best = sh / std::sqrt(ss * hh);
        best_lag = lag;
      }
    }
    // The card's clock, followed period by period, may run a few parts in a million apart from
    // the rendered one over the window: the recording is read at a shift that moves across it.
    const auto correlation = [&](double fraction, double drift) {
      double sh = 0, hh = 0;
      for (std::size_t i = 0; i < window; ++i) {
        const double along = static_cast<double>(i) / static_cast<double>(window) - 0.5;
        const double at = fraction + drift * along;
        const double whole = std::floor(at);
        const double h = between(
            rec, base + best_lag + static_cast<std::int64_t>(i) + static_cast<std::int64_t>(whole),
            at - whole);
        sh += show[w + i] * h;
        hh += h * h;
      }
      return hh > 0 ? sh / std::sqrt(ss * hh) : -1.0;
    };
    double fraction = 0, drift = 0;
    for (int step = -4; step <= 4; ++step) {
      const double c = correlation(step / 8.0, 0);
      if (c > best) {
        best = c;
        fraction = step / 8.0;
      }
    }
    for (int step = -4; step <= 4 && best < 0.9995; ++step) {
      if (step == 0) continue;
      const double c = correlation(fraction, step / 4.0);
      if (c > best) {
        best = c;
        drift = step / 4.0;
      }
    }
    if (drift != 0) {
      for (int step = -3; step <= 3; ++step) {
        if (step != 0) best = std::max(best, correlation(fraction + step / 16.0, drift));
      }
    }
    ++windows;
    correlations.push_back(best);
    if (list) std::printf("window at %.1f s: %.5f\n", static_cast<double>(w) / rate, best);
    if (best < worst_correlation) {
      worst_correlation = best;
      worst_at = static_cast<double>(w) / rate;
    }
  }
  std::sort(correlations.begin(), correlations.end());
  const double median_correlation =
      correlations.empty() ? 0 : correlations[correlations.size() / 2];
  const auto exact = static_cast<std::size_t>(
      correlations.end() - std::lower_bound(correlations.begin(), correlations.end(), 0.999));
  std::printf(
      "windows: %zu with sound, the least correlation %.5f (at %.1f s), the median %.5f, "
      "%zu at 0.999 or more; %zu quiet, %zu of them heard loud\n",
      windows, worst_correlation, worst_at, median_correlation, exact, silent, loud_in_silence);
  if (windows == 0 || worst_correlation < min_correlation || median_correlation < min_median ||
      loud_in_silence > 0) {
    std::printf(
        "FAIL: the heard sound is not the rendered one (a window below %.4f or the "
        "median below %.4f)\n",
        min_correlation, min_median);
    ++failures;
  }

  // After each hold-up: how long the sound was still missing past the stop.
  for (std::size_t k = 1; k < stretch_start.size(); ++k) {
    const double from = stretch_start[k];
    const auto first_show =
        std::find_if(show_onsets.begin(), show_onsets.end(), [&](double o) { return o >= from; });
    if (first_show == show_onsets.end() || *first_show >= show_end) continue;
    const double place = *first_show + stretch_offset[k];
    const auto it = std::lower_bound(heard_onsets.begin(), heard_onsets.end(),
                                     from + stretch_offset[k] - 5 * per_ms);
    // Silence past the stop: from where the sound should be back to the first onset heard
    // after it, less how long the show itself is silent there.
    const double late_ms = it == heard_onsets.end() ? 1e9 : (*it - place) / per_ms;
    std::printf(
        "hold-up %zu at %.3f s of the show for %.3f s: the sound back %.1f ms after its "
        "place\n",
        k, from / rate, stretch_shift[k] / rate, std::max(0.0, late_ms));
    if (late_ms > silence_ms || late_ms < -silence_ms) {
      std::printf("FAIL: after the hold-up at %.3f s the sound is not back within %.0f ms\n",
                  from / rate, silence_ms);
      ++failures;
    }
  }
  if (sound_resyncs > static_cast<std::int64_t>(hold_ups.size())) {
    std::printf("FAIL: %lld sound_resync for %zu hold-ups\n", static_cast<long long>(sound_resyncs),
                hold_ups.size());
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
