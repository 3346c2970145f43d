#include "platform/speaker_synth.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <vector>

namespace veldorin::platform {
namespace {

// The band-limited step spreads each edge over this many samples on either side. The edges of
// the next BLEP_HALF_WIDTH samples must be known before a sample is rendered, so a change should
// reach the synth that long (a third of a millisecond at 48 kHz) before its sound.
constexpr int BLEP_HALF_WIDTH = 16;
constexpr int BLEP_RESOLUTION = 256;  // table points per sample
// The step's band edge, as a fraction of the sample rate: just below half of it.
constexpr double BLEP_CUTOFF = 0.45;

// The square wave's amplitude as a fraction of full scale: comfortable, with room for the
// overshoot of the filters.
constexpr double AMPLITUDE = 0.2;
// A small speaker: no DC, a gentle roll-off of the highest harmonics.
constexpr double DC_BLOCK_HZ = 20.0;
constexpr double LOW_PASS_HZ = 8000.0;

// The integral of a Blackman-windowed sinc, from -BLEP_HALF_WIDTH samples to x: a step from 0 to 1
// centred on x = 0 that holds nothing above the band edge.
class BandLimitedStep {
 public:
  BandLimitedStep() {
    const int points = 2 * BLEP_HALF_WIDTH * BLEP_RESOLUTION + 1;
    std::vector<double> kernel(points);
    for (int i = 0; i < points; ++i) {
      const double x = static_cast<double>(i - BLEP_HALF_WIDTH * BLEP_RESOLUTION) / BLEP_RESOLUTION;
      const double u = 2.0 * BLEP_CUTOFF * x;
      const double sinc = u == 0.0 ? 1.0 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
      const double w = 0.5 * (1.0 + x / BLEP_HALF_WIDTH);  // 0..1 across the kernel
      const double window = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * w) +
                            0.08 * std::cos(4.0 * std::numbers::pi * w);
      kernel[i] = sinc * window;
    }
    table_.resize(points);
    double sum = 0.0;
    table_[0] = 0.0;
    for (int i = 1; i < points; ++i) {
      sum += 0.5 * (kernel[i - 1] + kernel[i]);
      table_[i] = sum;
    }
    for (double& v : table_) v /= sum;
  }

  // The band-limited step minus the ideal one, x samples after the edge (|x| < half width).
  double residual(double x) const {
    const double position = (x + BLEP_HALF_WIDTH) * BLEP_RESOLUTION;
    const auto i = static_cast<std::size_t>(position);
    const double frac = position - static_cast<double>(i);
    const double step =
        i + 1 < table_.size() ? table_[i] + frac * (table_[i + 1] - table_[i]) : table_.back();
    return step - (x >= 0.0 ? 1.0 : 0.0);
  }

 private:
  std::vector<double> table_;
};

const BandLimitedStep& band_limited_step() {
  static const BandLimitedStep step;
  return step;
}

struct Edge {
  double at;     // in samples
  double delta;  // change of the ideal wave's level
};

// Below this the filters' state cannot move a sample by a step of the output: silence.
constexpr double SETTLED = 1e-9;

}  // namespace

struct SpeakerSynth::State {
  explicit State(int rate) : rate_hz(rate) {
    dc_pole = std::exp(-2.0 * std::numbers::pi * DC_BLOCK_HZ / rate);
    low_pass_gain = 1.0 - std::exp(-2.0 * std::numbers::pi * LOW_PASS_HZ / rate);
    cycles_per_sample = static_cast<double>(GENERATOR_CLOCK_HZ) / rate;
  }

  int rate_hz;
  std::int64_t next_sample = 0;

  // Where the samples stand on the time base. At the nominal rate sample n stands for cycle
  // n * GENERATOR_CLOCK_HZ / rate, in whole numbers; once a rate has been set, for
  // origin_cycle + (n - origin_sample) * cycles_per_sample.
  bool nominal = true;
  std::int64_t origin_sample = 0;
  double origin_cycle = 0.0;
  double cycles_per_sample;

  // Changes not yet turned into edges, in time order.
  struct Change {
    Cycles at;
    std::uint16_t divisor;
  };
  std::deque<Change> pending;

  // The edge producer: every edge up to `horizon` (a cycle) has been produced.
  Cycles horizon = -1;
  Cycles segment_at = 0;
  std::uint16_t segment_divisor = 0;
  bool segment_audible = false;
  double segment_phase = 0.0;  // periods into the wave at segment_at, 0..1
  std::int64_t next_edge = 0;  // index of the next half-period edge of the segment
  double produced_level = 0.0;

  std::deque<Edge> edges;  // produced edges still close enough to shape a sample
  std::size_t passed = 0;  // leading edges already counted in `level`
  double level = 0.0;      // the ideal wave at the next sample

  double dc_in = 0.0, dc_out = 0.0, low_pass = 0.0;
  double dc_pole, low_pass_gain;

  double to_samples(double cycles) const {
    if (nominal) return cycles * rate_hz / static_cast<double>(GENERATOR_CLOCK_HZ);
    return static_cast<double>(origin_sample) + (cycles - origin_cycle) / cycles_per_sample;
  }
  double cycle_of(std::int64_t sample) const {
    if (nominal) return static_cast<double>(sample) * GENERATOR_CLOCK_HZ / rate_hz;
    return origin_cycle + static_cast<double>(sample - origin_sample) * cycles_per_sample;
  }
  // The first cycle at or after sample `sample`'s moment, and the last at or before it.
  Cycles cycle_ceil(std::int64_t sample) const {
    if (nominal) return (sample * GENERATOR_CLOCK_HZ + rate_hz - 1) / rate_hz;
    return static_cast<Cycles>(std::ceil(cycle_of(sample)));
  }
  Cycles cycle_floor(std::int64_t sample) const {
    if (nominal) return sample * GENERATOR_CLOCK_HZ / rate_hz;
    return static_cast<Cycles>(std::floor(cycle_of(sample)));
  }
  // The first sample whose moment is at or after cycle `at`.
  std::int64_t sample_at_or_after(Cycles at) const {
    if (nominal) return (at * rate_hz + GENERATOR_CLOCK_HZ - 1) / GENERATOR_CLOCK_HZ;
    return origin_sample + static_cast<std::int64_t>(std::ceil(
                               (static_cast<double>(at) - origin_cycle) / cycles_per_sample));
  }

  void set_cycles_per_sample(double cycles) {
    if (cycles == cycles_per_sample) return;
    origin_cycle = cycle_of(next_sample);
    origin_sample = next_sample;
    // The edges already produced keep their moment on the time base, and their side of the next
    // sample (which decides whether the level holds them already).
    const double n = static_cast<double>(next_sample);
    const double stretch = cycles_per_sample / cycles;
    for (Edge& e : edges) e.at = n + (e.at - n) * stretch;
    cycles_per_sample = cycles;
    nominal = false;
  }

  // A square wave the output can carry: below half the sample rate.
  bool audible(std::uint16_t divisor) const {
    return divisor != 0 && std::int64_t{divisor} * rate_hz > 2 * GENERATOR_CLOCK_HZ;
  }

  double edge_cycle(std::int64_t k) const {
    return static_cast<double>(segment_at) +
           (0.5 * static_cast<double>(k) - segment_phase) * segment_divisor;
  }

  void add_edge(double at_cycle, double new_level) {
    const double delta = new_level - produced_level;
    produced_level = new_level;
    if (delta != 0.0) edges.push_back({to_samples(at_cycle), delta});
  }

  void begin_segment(Cycles at, std::uint16_t divisor) {
    const bool now_audible = audible(divisor);
    double phase = 0.0;
    if (segment_audible && now_audible) {
      // The wave runs on through a change of pitch without a jump in phase.
      const double periods = segment_phase + static_cast<double>(at - segment_at) / segment_divisor;
      phase = periods - std::floor(periods);
    }
    segment_at = at;
    segment_divisor = divisor;
    segment_audible = now_audible;
    segment_phase = phase;
    const auto half = static_cast<std::int64_t>(std::floor(2.0 * phase));
    next_edge = half + 1;
    const double start_level = !now_audible ? 0.0 : (half % 2 == 0 ? AMPLITUDE : -AMPLITUDE);
    add_edge(static_cast<double>(at), start_level);
  }

  void produce_until(Cycles target) {
    for (;;) {
      const Cycles change_at = pending.empty() ? NEVER : pending.front().at;
      const double limit = static_cast<double>(std::min(change_at, target + 1));
      if (segment_audible) {
        for (double at = edge_cycle(next_edge); at < limit; at = edge_cycle(++next_edge)) {
          add_edge(at, next_edge % 2 == 0 ? AMPLITUDE : -AMPLITUDE);
        }
      }
      if (change_at > target) break;
      begin_segment(change_at, pending.front().divisor);
      pending.pop_front();
    }
    horizon = target;
  }

  // Every edge that can shape the samples before `end` exists.
  void produce_for(std::int64_t end) {
    const Cycles reach = cycle_ceil(end - 1 + BLEP_HALF_WIDTH);
    if (reach > horizon) produce_until(reach);
  }

  // Takes the edges sample `n` has left behind into the level, and counts in those it has reached.
  void advance_level(double n) {
    while (!edges.empty() && edges.front().at <= n - BLEP_HALF_WIDTH) {
      if (passed == 0)
        level += edges.front().delta;
      else
        --passed;
      edges.pop_front();
    }
    while (passed < edges.size() && edges[passed].at <= n) level += edges[passed++].delta;
  }

  // The ideal wave at the next sample, shaped by the edges near it. The edges must exist.
  double next_value() {
    const double n = static_cast<double>(next_sample);
    advance_level(n);
    double value = level;
    const auto& step = band_limited_step();
    for (const Edge& e : edges) {
      const double x = n - e.at;
      if (x <= -BLEP_HALF_WIDTH) break;
      value += e.delta * step.residual(x);
    }
    ++next_sample;
    return value;
  }

  // How many samples from the next one on no edge comes near (at most `limit`): there the wave
  // is the level, unshaped.
  std::int64_t quiet_samples(std::int64_t limit) {
    advance_level(static_cast<double>(next_sample));
    // An edge just behind the sample shapes it as much as one just ahead.
    if (passed > 0) return 0;
    if (edges.empty()) return limit;
    const double last_quiet = std::floor(edges.front().at - BLEP_HALF_WIDTH);
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(last_quiet) - next_sample + 1, 0,
                                    limit);
  }

  std::int16_t filter(double x) {
    const double dc_free = x - dc_in + dc_pole * dc_out;
    dc_in = x;
    dc_out = dc_free;
    low_pass += low_pass_gain * (dc_free - low_pass);
    const double scaled = std::nearbyint(low_pass * 32767.0);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
  }

  // `count` samples of a constant wave `x`: the filters alone, and nothing once they have settled.
  void fill_level(std::int16_t* out, std::int64_t count, double x) {
    std::int64_t i = 0;
    if (count > 0 && x != dc_in) out[i++] = filter(x);
    // x - dc_in is 0 from here on: the same sums as filter() with one term fewer.
    for (; i < count; ++i) {
      if (std::fabs(dc_out) < SETTLED && std::fabs(low_pass) < SETTLED) {
        dc_out = 0.0;
        low_pass = 0.0;
        std::fill(out + i, out + count, static_cast<std::int16_t>(0));
        break;
      }
      dc_out = dc_pole * dc_out;
      low_pass += low_pass_gain * (dc_out - low_pass);
      const double scaled = std::nearbyint(low_pass * 32767.0);
      out[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
    }
    next_sample += count;
  }

  void render(std::int16_t* out, std::int64_t count) {
    produce_for(next_sample + count);
    for (std::int64_t i = 0; i < count;) {
      const std::int64_t quiet = quiet_samples(count - i);
      if (quiet > 0) {
        fill_level(out + i, quiet, level);
        i += quiet;
      } else {
        out[i++] = filter(next_value());
      }
    }
  }
};

SpeakerSynth::SpeakerSynth(int sample_rate_hz) : state_(new State(sample_rate_hz)) {}

SpeakerSynth::~SpeakerSynth() {
  delete state_;
}

void SpeakerSynth::generator_change(Cycles at, std::uint16_t divisor) {
  State& s = *state_;
  // What has already been turned into edges stays; a late change takes effect right after it.
  at = std::max(at, s.horizon + 1);
  while (!s.pending.empty() && s.pending.back().at >= at) s.pending.pop_back();
  s.pending.push_back({at, divisor});
}

void SpeakerSynth::render(std::int16_t* out, std::size_t count) {
  state_->render(out, static_cast<std::int64_t>(count));
}

void SpeakerSynth::skip_to(Cycles at) {
  State& s = *state_;
  const std::int64_t target = s.sample_at_or_after(at);
  if (target <= s.next_sample) return;
  // Only the wave's state matters, not the samples passed over; the filters settle again.
  s.next_sample = std::max(s.next_sample, target - BLEP_HALF_WIDTH);
  std::int16_t settling[BLEP_HALF_WIDTH];
  s.render(settling, target - s.next_sample);
}

void SpeakerSynth::set_cycles_per_sample(double cycles) {
  state_->set_cycles_per_sample(cycles);
}

double SpeakerSynth::cycles_per_sample() const {
  return state_->cycles_per_sample;
}

Cycles SpeakerSynth::next_sample_cycle() const {
  return state_->cycle_floor(state_->next_sample);
}

int SpeakerSynth::sample_rate_hz() const {
  return state_->rate_hz;
}

}  // namespace veldorin::platform
