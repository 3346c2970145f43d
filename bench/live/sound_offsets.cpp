// How steadily the live sound keeps its delay behind the time base, measured from what the sound
// card was given. SDL's disk audio driver writes every sample the live show hands the card to a
// file, at the card's pace; a trace of the show (the virtual host's, or the live one's) holds every
// change of the generator at its cycle. This finds the onsets of the tones (sound after a stretch
// of silence) in both, the trace's timeline rendered at the nominal rate, matches them, and
// reports how far each live onset stands from its moment, on the card's clock:
//
//   veldorin-sound-offsets --trace TRACE.jsonl --raw SOUND.raw
//                          [--pace PACE.txt | --periods PERIODS.txt] [--rate HZ] [--list]
//
// SOUND.raw is the disk driver's file: signed 16-bit samples of the machine's byte order, mono.
// The card's clock comes from PERIODS.txt (the moment the card asked for each period, as the
// live bench's --sound-periods writes it), or from PACE.txt (lines of
// "WALL_SECONDS BYTES", the file's size as it grew, polled while the show ran: coarse, as the file
// grows by whole buffers), or else from the onsets themselves (a straight line through them,
// which hides any slow drift). --list prints every onset.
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

#include "platform/option_reader.h"
#include "platform/speaker_synth.h"
#include "tests/support/heard_onsets.h"

namespace {

using veldorin::platform::Cycles;
using veldorin::platform::GENERATOR_CLOCK_HZ;

using veldorin::testing::onsets;

// The card's clock is read from the readings of the file's size within this of a sample.
constexpr double PACE_WINDOW_SECONDS = 3.0;

// A whole-number field of a trace event, if it has one.
std::optional<std::int64_t> number_of(const nlohmann::json& event, const char* key) {
  const auto at = event.find(key);
  if (at == event.end() || !at->is_number_integer()) return std::nullopt;
  return at->get<std::int64_t>();
}

struct Change {
  Cycles at;
  std::uint16_t divisor;
};

std::vector<Change> read_timeline(const char* path) {
  std::ifstream in(path);
  std::vector<Change> changes;
  std::string line;
  while (std::getline(in, line)) {
    const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object()) continue;
    const auto cycle = number_of(event, "cycle");
    if (!cycle) continue;
    const std::string ev = event.value("ev", "");
    if (ev == "tone") {
      const auto divisor = number_of(event, "divisor");
      if (divisor) changes.push_back({*cycle, static_cast<std::uint16_t>(*divisor)});
    } else if (ev == "silence") {
      changes.push_back({*cycle, 0});
    }
  }
  return changes;
}

struct Line {
  double slope = 0, intercept = 0;
  double at(double x) const { return intercept + slope * x; }
};

Line fit(const std::vector<double>& x, const std::vector<double>& y) {
  const auto n = static_cast<double>(x.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
  }
  const double mx = sx / n, my = sy / n;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    sxy += (x[i] - mx) * (y[i] - my);
  }
  Line l;
  l.slope = sxy / sxx;
  l.intercept = my - l.slope * mx;
  return l;
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

int usage(const std::string& error) {
  if (!error.empty()) std::fprintf(stderr, "veldorin-sound-offsets: %s\n", error.c_str());
  std::fprintf(stderr,
               "usage: veldorin-sound-offsets --trace TRACE.jsonl --raw SOUND.raw "
               "[--pace PACE.txt] [--periods PERIODS.txt] [--rate HZ] [--list]\n");
  return 2;
}

// The command line: the two files to compare, the card's clock if it was logged, the rate.
struct Command {
  std::optional<std::string> trace;
  std::optional<std::string> raw;
  std::optional<std::string> pace;
  std::optional<std::string> periods;
  int rate = 48000;
  bool list = false;
};

// The rates a sound card is opened at, from telephone sound to the highest studio rate.
constexpr std::int64_t LOWEST_RATE_HZ = 8000;
constexpr std::int64_t HIGHEST_RATE_HZ = 384000;

template <std::optional<std::string> Command::*file>
bool take_file(Command& c, const std::string& v, std::string&) {
  c.*file = v;
  return true;
}

constexpr veldorin::platform::Option<Command> OPTIONS[] = {
    {"--trace", "TRACE.jsonl", "the show's trace", take_file<&Command::trace>},
    {"--raw", "SOUND.raw", "the disk audio driver's file", take_file<&Command::raw>},
    {"--pace", "PACE.txt", "the file's size as it grew", take_file<&Command::pace>},
    {"--periods", "PERIODS.txt", "the moments the card asked for periods",
     take_file<&Command::periods>},
    {"--rate", "HZ", "the card's nominal rate (default 48000)",
     [](Command& c, const std::string& v, std::string& error) {
       const auto hz = veldorin::platform::whole_number(v, LOWEST_RATE_HZ, HIGHEST_RATE_HZ);
       if (!hz) {
         error =
             veldorin::platform::bad_number("rate", v, "--rate", LOWEST_RATE_HZ, HIGHEST_RATE_HZ);
         return false;
       }
       c.rate = static_cast<int>(*hz);
       return true;
     }},
    {"--list", "", "print every onset",
     [](Command& c, const std::string&, std::string&) {
       c.list = true;
       return true;
     }},
};

}  // namespace

int main(int argc, char** argv) {
  Command command;
  std::string error;
  if (!veldorin::platform::read_options<Command>(OPTIONS, argc, argv, command, error)) {
    return usage(error);
  }
  if (!command.trace || !command.raw) return usage("give both --trace and --raw");
  const char* const trace_path = command.trace->c_str();
  const char* const raw_path = command.raw->c_str();
  const char* const pace_path = command.pace ? command.pace->c_str() : nullptr;
  const char* const periods_path = command.periods ? command.periods->c_str() : nullptr;
  const int rate = command.rate;
  const bool list = command.list;

  if (!std::ifstream(trace_path)) {
    std::fprintf(stderr, "veldorin-sound-offsets: cannot read %s\n", trace_path);
    return 1;
  }
  const std::vector<Change> timeline = read_timeline(trace_path);
  if (timeline.empty()) {
    std::fprintf(stderr, "veldorin-sound-offsets: no tones in %s\n", trace_path);
    return 1;
  }
  std::ifstream raw_in(raw_path, std::ios::binary);
  if (!raw_in) {
    std::fprintf(stderr, "veldorin-sound-offsets: cannot read %s\n", raw_path);
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(raw_in)), {});
  std::vector<std::int16_t> live(bytes.size() / 2);
  std::memcpy(live.data(), bytes.data(), live.size() * 2);

  // The virtual show's sound at the nominal rate: sample n stands for cycle n * clock / rate.
  veldorin::platform::SpeakerSynth synth(rate);
  for (const Change& c : timeline) synth.generator_change(c.at, c.divisor);
  const Cycles end = timeline.back().at + GENERATOR_CLOCK_HZ;
  std::vector<std::int16_t> reference(static_cast<std::size_t>(end * rate / GENERATOR_CLOCK_HZ));
  synth.render(reference.data(), reference.size());

  std::vector<double> wanted;  // seconds of the time base
  for (const double n : onsets(reference)) wanted.push_back(n / rate);
  const std::vector<double> heard_samples = onsets(live);
  std::printf(
      "%zu samples written (%.2f s at %d Hz); %zu onsets in the virtual show, %zu in the "
      "live sound\n",
      live.size(), static_cast<double>(live.size()) / rate, rate, wanted.size(),
      heard_samples.size());
  if (wanted.size() < 3 || heard_samples.size() < 3) return 1;

  // The card's clock: when each sample was taken, from the file's growth (a straight line through
  // the readings of the few seconds around it: a card driven by a timer changes its pace with the
  // machine's load); else from the onsets.
  std::vector<double> taken, wall;
  if (pace_path != nullptr) {
    std::ifstream pace(pace_path);
    double w = 0, b = 0;
    while (pace >> w >> b) {
      if (b <= 0) continue;
      if (!taken.empty() && b / 2 < taken.back()) continue;
      taken.push_back(b / 2);
      wall.push_back(w);
    }
    const double first_wall = wall.empty() ? 0 : wall.front();
    for (double& v : wall) v -= first_wall;
  }
  const bool paced = taken.size() >= 10;
  if (paced) {
    const Line whole = fit(taken, wall);
    std::printf(
        "the card took %.2f samples a second of the wall clock on average (%zu readings of the "
        "file's size): %.4f of its nominal rate\n",
        1.0 / whole.slope, taken.size(), 1.0 / whole.slope / rate);
  }
  // Better: the moment the card asked for each period, on the live time base, as the speaker
  // output logged it (--sound-periods); the card plays a period one period after asking.
  struct Asked {
    double first_sample, count, at_s;
  };
  std::vector<Asked> asked;
  if (periods_path != nullptr) {
    std::ifstream in(periods_path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      long long at = 0, first = 0;
      unsigned count = 0;
      if (std::sscanf(line.c_str(), "%lld %lld %u", &at, &first, &count) == 3 && count > 0) {
        asked.push_back({static_cast<double>(first), static_cast<double>(count),
                         static_cast<double>(at) / GENERATOR_CLOCK_HZ});
      }
    }
    std::printf("%zu periods logged by the speaker output\n", asked.size());
  }
  const double window_samples = PACE_WINDOW_SECONDS * rate;
  const auto heard_at = [&](double n) {
    if (asked.size() >= 2) {
      auto k = static_cast<std::size_t>(
          std::upper_bound(asked.begin(), asked.end(), n,
                           [](double v, const Asked& a) { return v < a.first_sample; }) -
          asked.begin());
      k = std::clamp<std::size_t>(k, 1, asked.size() - 1) - 1;
      const std::size_t next = std::min(k + 1, asked.size() - 1);
      const double period_s = next > k ? asked[next].at_s - asked[k].at_s : asked[k].count / rate;
      const double sample_s = period_s / asked[k].count;
      return asked[k].at_s + asked[k].count * sample_s + (n - asked[k].first_sample) * sample_s;
    }
    if (!paced) return n / rate;
    const auto from = std::lower_bound(taken.begin(), taken.end(), n - window_samples);
    const auto to = std::upper_bound(taken.begin(), taken.end(), n + window_samples);
    const auto a = static_cast<std::size_t>(from - taken.begin());
    const auto b = static_cast<std::size_t>(to - taken.begin());
    if (b - a < 4) return fit(taken, wall).at(n);
    const std::vector<double> x(taken.begin() + static_cast<std::ptrdiff_t>(a),
                                taken.begin() + static_cast<std::ptrdiff_t>(b));
    const std::vector<double> y(wall.begin() + static_cast<std::ptrdiff_t>(a),
                                wall.begin() + static_cast<std::ptrdiff_t>(b));
    return fit(x, y).at(n);
  };
  std::vector<double> heard;  // seconds of the card's clock
  for (const double n : heard_samples) heard.push_back(heard_at(n));
  if (list) {
    for (std::size_t i = 0; i < std::min(wanted.size(), heard.size()); ++i) {
      std::printf("onset %3zu: virtual %9.4f s, live sample %9.4f s, card's clock %9.4f s\n", i,
                  wanted[i], heard_samples[i] / rate, heard[i]);
    }
  }

  // Match them up, run by run: a run is a stretch in which the sequencer steps without a stop,
  // so that its tones follow each other on the time base exactly as in the virtual show. Where a
  // run begins depends on the waits before it, which the live show may end at another moment than
  // the virtual one (its time base starts before the window opens): with the virtual trace each
  // run gets a shift of its own; with a trace of the live show itself the shifts are all 0.
  std::vector<Cycles> stops;
  for (const Change& c : timeline) {
    if (c.divisor == 0) stops.push_back(c.at);
  }
  const auto run_of = [&](double seconds) {
    const auto at = static_cast<Cycles>(seconds * GENERATOR_CLOCK_HZ);
    return static_cast<std::size_t>(std::upper_bound(stops.begin(), stops.end(), at) -
                                    stops.begin());
  };
  constexpr double MATCH_SECONDS = 0.015;
  constexpr double SEARCH_SECONDS = 5.0;
  struct Pair {
    std::size_t run;
    double wanted_s, heard_s;
  };
  std::vector<Pair> pairs;
  std::vector<double> run_shift;
  double previous_shift = 0;
  for (std::size_t first = 0; first < wanted.size();) {
    const std::size_t run = run_of(wanted[first]);
    std::size_t last = first;
    while (last < wanted.size() && run_of(wanted[last]) == run) ++last;
    // Candidates: a live onset near one of the run's first onsets.
    std::vector<Pair> best;
    double best_shift = 0;
    for (std::size_t k = first; k < std::min(last, first + 3); ++k) {
      for (const double h : heard) {
        const double shift = h - wanted[k];
        if (std::fabs(shift - previous_shift) > SEARCH_SECONDS && !(run == 0 && k == first))
          continue;
        std::vector<Pair> found;
        std::size_t j = 0;
        for (std::size_t i = first; i < last; ++i) {
          const double t = wanted[i] + shift;
          while (j < heard_samples.size() && heard[j] < t - MATCH_SECONDS) ++j;
          if (j < heard_samples.size() && std::fabs(heard[j] - t) <= MATCH_SECONDS) {
            found.push_back({run, wanted[i], heard[j++]});  // each live onset once
          }
        }
        if (found.size() > best.size()) {
          best = found;
          best_shift = shift;
        }
      }
    }
    if (!best.empty()) {
      std::vector<double> d;
      for (const Pair& p : best) d.push_back(p.heard_s - p.wanted_s);
      best_shift = quantile(d, 0.5);
      previous_shift = best_shift;
    }
    run_shift.resize(run + 1, 0);
    run_shift[run] = best_shift;
    std::printf(
        "run %zu from %.3f s: %zu of %zu onsets matched, heard %+.4f s from the trace's "
        "moments (with a live trace and the period log: the delay the sound is heard at)\n",
        run, wanted[first], best.size(), last - first, best_shift);
    pairs.insert(pairs.end(), best.begin(), best.end());
    first = last;
  }
  std::printf(
      "%zu onsets matched (%zu of the virtual show's not heard, %zu heard that it does "
      "not have)\n",
      pairs.size(), wanted.size() - pairs.size(), heard_samples.size() - pairs.size());
  if (pairs.size() < 3) return 1;
  std::vector<double> x, offset_ms;
  for (const Pair& p : pairs) {
    x.push_back(p.wanted_s);
    offset_ms.push_back((p.heard_s - p.wanted_s - run_shift[p.run]) * 1000);
  }
  if (!paced && asked.size() < 2) {
    std::vector<double> y;
    for (const Pair& p : pairs) y.push_back(p.heard_s - run_shift[p.run]);
    const Line l = fit(x, y);
    std::printf("no pace file: the card's pace from the onsets, %.5f of the time base's\n",
                1.0 / l.slope);
    for (std::size_t m = 0; m < x.size(); ++m) {
      offset_ms[m] = (y[m] - l.at(x[m])) * 1000;
    }
  }
  const double median = quantile(offset_ms, 0.5);
  for (double& v : offset_ms) v -= median;
  const double low = *std::min_element(offset_ms.begin(), offset_ms.end());
  const double high = *std::max_element(offset_ms.begin(), offset_ms.end());
  std::printf(
      "the sound against the time base (ms, about the median): min %+.3f, 1%% %+.3f, 99%% "
      "%+.3f, max %+.3f; spread %.3f ms\n",
      low, quantile(offset_ms, 0.01), quantile(offset_ms, 0.99), high, high - low);
  // Where it strayed most, to find the moment in a trace.
  std::vector<std::size_t> order(offset_ms.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::fabs(offset_ms[a]) > std::fabs(offset_ms[b]);
  });
  for (std::size_t i = 0; i < std::min<std::size_t>(5, order.size()); ++i) {
    std::printf("  at %8.3f s of the show: %+.3f ms\n", x[order[i]], offset_ms[order[i]]);
  }
  // The drift over the show, as a straight line through the offsets: a card followed at the
  // wrong pace would show here.
  const Line drift = fit(x, offset_ms);
  std::printf("drift over the show: %+.4f ms a minute\n", drift.slope * 60);
  return 0;
}
