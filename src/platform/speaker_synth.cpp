#include "platform/speaker_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace veldorin::platform {
namespace {

// The band-limited step spreads each edge over this many samples on either side. The edges of
// the next BLEP_HALF_WIDTH samples must be known before a sample is rendered, so a change should
// reach the synth that long (a third of a millisecond at 48 kHz) before its sound.
constexpr int BLEP_HALF_WIDTH = 16;
constexpr int BLEP_TAPS = 2 * BLEP_HALF_WIDTH;  // samples one edge shapes
constexpr int BLEP_RESOLUTION = 256;            // table points per sample
// The step's band edge, as a fraction of the sample rate: just below half of it.
constexpr double BLEP_CUTOFF = 0.45;

// The square wave's amplitude at full volume as a fraction of full scale: comfortable, with room
// for the overshoot of the filters.
constexpr double FULL_AMPLITUDE = 0.2;
// A small speaker: no DC, a gentle roll-off of the highest harmonics.
constexpr double DC_BLOCK_HZ = 20.0;
constexpr double LOW_PASS_HZ = 8000.0;

// Whole-number rounding without a call into the maths library, exact for any sample position.
std::int64_t floor_to_int(double x) {
  const auto t = static_cast<std::int64_t>(x);
  return static_cast<double>(t) > x ? t - 1 : t;
}
std::int64_t ceil_to_int(double x) {
  const auto t = static_cast<std::int64_t>(x);
  return static_cast<double>(t) < x ? t + 1 : t;
}

// Rounds to the nearest whole number, halves to even, as nearbyint does in the default rounding
// mode, for |x| below 2^51: in double arithmetic (as x86-64 and WebAssembly compute it) adding
// 1.5 * 2^52 leaves no bits below the units. Inline, where the library's nearbyint is a call per
// sample.
double round_to_even(double x) {
  constexpr double SHIFT = 6755399441055744.0;  // 1.5 * 2^52
  return (x + SHIFT) - SHIFT;
}

// The integral of a Blackman-windowed sinc, from -BLEP_HALF_WIDTH samples to x: a step from 0 to 1
// centred on x = 0 that holds nothing above the band edge. Laid out by the edge's phase, so that
// one edge reads two short rows side by side instead of 32 points strewn over the whole curve.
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
    std::vector<double> curve(points);
    double sum = 0.0;
    curve[0] = 0.0;
    for (int i = 1; i < points; ++i) {
      sum += 0.5 * (kernel[i - 1] + kernel[i]);
      curve[i] = sum;
    }
    for (double& v : curve) v /= sum;
    // Row q, tap j: the curve at x = j - (BLEP_HALF_WIDTH - 1) - q / BLEP_RESOLUTION.
    rows_.resize(static_cast<std::size_t>(BLEP_RESOLUTION + 1) * BLEP_TAPS);
    for (int q = 0; q <= BLEP_RESOLUTION; ++q) {
      for (int j = 0; j < BLEP_TAPS; ++j) {
        rows_[static_cast<std::size_t>(q * BLEP_TAPS + j)] = curve[(j + 1) * BLEP_RESOLUTION - q];
      }
    }
  }

  const double* rows() const { return rows_.data(); }

 private:
  std::vector<double> rows_;
};

const BandLimitedStep& band_limited_step() {
  static const BandLimitedStep step;
  return step;
}

// The band-limited step minus the ideal one, at the BLEP_TAPS samples around an edge that lies
// `late` (0 < late <= 1) of a sample after the sample `BLEP_HALF_WIDTH - 1` taps in: tap j is
// the sample j - (BLEP_HALF_WIDTH - 1) - late samples after the edge, the ideal step rising from
// tap BLEP_HALF_WIDTH on. Linear between the table's points, as `rows` has them.
void residuals(const double* rows, double late, double delta, double* out) {
  const double position = late * BLEP_RESOLUTION;
  const std::int64_t upper = ceil_to_int(position);
  const double toward_lower = static_cast<double>(upper) - position;  // 0..1
  const double* near = rows + upper * BLEP_TAPS;
  const double* far = near - BLEP_TAPS;
  for (int j = 0; j < BLEP_TAPS; ++j) {
    const double step = near[j] + toward_lower * (far[j] - near[j]);
    out[j] = delta * (step - (j >= BLEP_HALF_WIDTH ? 1.0 : 0.0));
  }
}

// Below this the filters' state cannot move a sample by a step of the output: silence.
constexpr double SETTLED = 1e-9;

// Samples rendered between two rounds of producing edges: it bounds how far ahead of the next
// sample the shaped edges reach, and so the ring that holds them. A period of the sound card
// (480 samples at 48 kHz) is one piece.
constexpr std::int64_t RENDER_PIECE_SAMPLES = 512;
constexpr std::size_t INITIAL_RING_SLOTS = 1024;  // a power of two above piece + 2 steps' reach

// A list that is appended at the back and consumed from the front, in place: no allocation once
// it has grown to what the sound needs (the sound card's thread must not allocate each period).
template <typename T>
class Queue {
 public:
  explicit Queue(std::size_t capacity) { items_.reserve(capacity); }
  bool empty() const { return head_ == items_.size(); }
  T& front() { return items_[head_]; }
  T& back() { return items_.back(); }
  void push_back(const T& item) {
    if (items_.size() == items_.capacity() && head_ > 0) compact();
    items_.push_back(item);
  }
  void pop_back() { items_.pop_back(); }
  void pop_front() {
    if (++head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    }
  }
  T* begin() { return items_.data() + head_; }
  T* end() { return items_.data() + items_.size(); }

 private:
  void compact() {
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  std::vector<T> items_;
  std::size_t head_ = 0;
};

}  // namespace

struct SpeakerSynth::State {
  State(int rate, int volume_percent)
      : rate_hz(rate),
        amplitude(FULL_AMPLITUDE * std::clamp(volume_percent, 0, 100) / 100.0),
        pending(64),
        edges(1024) {
    dc_pole = std::exp(-2.0 * std::numbers::pi * DC_BLOCK_HZ / rate);
    low_pass_gain = 1.0 - std::exp(-2.0 * std::numbers::pi * LOW_PASS_HZ / rate);
    cycles_per_sample = static_cast<double>(GENERATOR_CLOCK_HZ) / rate;
    shape.assign(INITIAL_RING_SLOTS, 0.0);
    steps.assign(INITIAL_RING_SLOTS, 0.0);
  }

  int rate_hz;
  // The level of the wave's two halves: every edge is a step between +amplitude and -amplitude
  // (or to 0 and back), so the volume scales the band-limited steps themselves.
  double amplitude;
  std::int64_t next_sample = 0;
  // Held here, so that an edge reads its rows without first looking for the table.
  const double* step_rows = band_limited_step().rows();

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
  Queue<Change> pending;

  // The edge producer: every edge up to `horizon` (a cycle) has been produced.
  Cycles horizon = -1;
  Cycles segment_at = 0;
  std::uint16_t segment_divisor = 0;
  bool segment_audible = false;
  double segment_phase = 0.0;  // periods into the wave at segment_at, 0..1
  std::int64_t next_edge = 0;  // index of the next half-period edge of the segment
  double produced_level = 0.0;

  // Each produced edge adds its band-limited residual to the samples it reaches as it is produced,
  // and its change of level to the first sample at or after it; a sample is then the level plus
  // its slot. Slots are kept by sample index modulo their count, and are zero but in the stretches
  // the edges shape: a sample no edge reaches is the level alone.
  std::vector<double> shape;      // the residuals each sample still gets
  std::vector<double> steps;      // the changes of level each sample takes
  std::int64_t shaped_until = 0;  // no slot from this sample on holds anything
  double level = 0.0;             // the ideal wave before the next sample's step

  // The produced edges that still reach the next sample or a later one: they tell the quiet
  // stretches, and are laid again when the samples' pace changes.
  struct Edge {
    double at;                  // in samples
    double delta;               // change of the ideal wave's level
    std::int64_t level_sample;  // the first sample at or after it: the level holds it from there
  };
  Queue<Edge> edges;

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
    return ceil_to_int(cycle_of(sample));
  }
  Cycles cycle_floor(std::int64_t sample) const {
    if (nominal) return sample * GENERATOR_CLOCK_HZ / rate_hz;
    return floor_to_int(cycle_of(sample));
  }
  // The first sample whose moment is at or after cycle `at`.
  std::int64_t sample_at_or_after(Cycles at) const {
    if (nominal) return (at * rate_hz + GENERATOR_CLOCK_HZ - 1) / GENERATOR_CLOCK_HZ;
    return origin_sample +
           ceil_to_int((static_cast<double>(at) - origin_cycle) / cycles_per_sample);
  }

  std::size_t slot(std::int64_t sample) const {
    return static_cast<std::size_t>(sample) & (shape.size() - 1);
  }

  // Room in the slots for samples up to `end` (not included). The pieces keep that within the
  // first size; only a pace far off the nominal one can stretch shaped edges further ahead.
  void make_room(std::int64_t end) {
    if (end - next_sample <= static_cast<std::int64_t>(shape.size())) return;
    std::size_t size = shape.size();
    while (end - next_sample > static_cast<std::int64_t>(size)) size *= 2;
    std::vector<double> new_shape(size, 0.0), new_steps(size, 0.0);
    for (std::int64_t n = next_sample; n < shaped_until; ++n) {
      new_shape[static_cast<std::size_t>(n) & (size - 1)] = shape[slot(n)];
      new_steps[static_cast<std::size_t>(n) & (size - 1)] = steps[slot(n)];
    }
    shape.swap(new_shape);
    steps.swap(new_steps);
  }

  // Adds an edge's residual to the samples from the next one on and, unless the level holds it
  // already (`with_step` false), its change of level to the first sample at or after it; returns
  // that sample. An edge whose first sample is behind the next one moves the level at once.
  std::int64_t lay(double at, double delta, bool with_step) {
    // The first sample at or after the edge, and how late the edge lies after the one before it.
    const std::int64_t reached = ceil_to_int(at);
    const double late = at - static_cast<double>(reached - 1);
    const std::int64_t first_tap = reached - BLEP_HALF_WIDTH;
    const std::int64_t from = std::max(first_tap, next_sample);
    const std::int64_t until = first_tap + BLEP_TAPS;
    if (from < until) {
      make_room(until);
      double taps[BLEP_TAPS];
      residuals(step_rows, late, delta, taps);
      // In at most two runs of slots, where the ring wraps.
      for (std::int64_t n = from; n < until;) {
        const std::size_t first_slot = slot(n);
        const auto run =
            std::min<std::int64_t>(until - n, static_cast<std::int64_t>(shape.size() - first_slot));
        double* to = &shape[first_slot];
        const double* taken = &taps[n - first_tap];
        for (std::int64_t k = 0; k < run; ++k) to[k] += taken[k];
        n += run;
      }
      shaped_until = std::max(shaped_until, until);
    }
    if (with_step) {
      if (reached < next_sample)
        level += delta;
      else
        steps[slot(reached)] += delta;
    }
    return reached;
  }

  // Pace: from the next sample on, each sample covers `cycles` of the time base.
  void set_cycles_per_sample(double cycles) {
    if (cycles == cycles_per_sample) return;
    origin_cycle = cycle_of(next_sample);
    origin_sample = next_sample;
    // The edges already produced keep their moment on the time base, and their side of the next
    // sample (which decides whether the level holds them already): their residuals are laid
    // again, stretched about the next sample. Those the last sample had left behind are done.
    const double n = static_cast<double>(next_sample);
    const double stretch = cycles_per_sample / cycles;
    while (!edges.empty() && edges.front().at <= n - 1 - BLEP_HALF_WIDTH) edges.pop_front();
    for (std::int64_t s = next_sample; s < shaped_until; ++s) {
      shape[slot(s)] = 0.0;
      steps[slot(s)] = 0.0;
    }
    shaped_until = next_sample;
    for (Edge& e : edges) {
      e.at = n + (e.at - n) * stretch;
      const bool held = e.level_sample < next_sample;
      const std::int64_t level_sample = lay(e.at, e.delta, !held);
      if (!held) e.level_sample = level_sample;
    }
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
    if (delta == 0.0) return;
    const double at = to_samples(at_cycle);
    const std::int64_t level_sample = lay(at, delta, true);
    // An edge the next sample has left behind shapes nothing more: it only moves the level.
    if (at > static_cast<double>(next_sample) - BLEP_HALF_WIDTH) {
      edges.push_back({at, delta, level_sample});
    }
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
    const double start_level = !now_audible ? 0.0 : (half % 2 == 0 ? amplitude : -amplitude);
    add_edge(static_cast<double>(at), start_level);
  }

  void produce_until(Cycles target) {
    for (;;) {
      const Cycles change_at = pending.empty() ? NEVER : pending.front().at;
      const double limit = static_cast<double>(std::min(change_at, target + 1));
      if (segment_audible) {
        for (double at = edge_cycle(next_edge); at < limit; at = edge_cycle(++next_edge)) {
          add_edge(at, next_edge % 2 == 0 ? amplitude : -amplitude);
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

  // How many samples from the next one on no edge comes near (at most `limit`): there the wave
  // is the level, unshaped.
  std::int64_t quiet_samples(std::int64_t limit) {
    const double n = static_cast<double>(next_sample);
    while (!edges.empty() && edges.front().at <= n - BLEP_HALF_WIDTH) edges.pop_front();
    if (edges.empty()) return limit;
    // An edge just behind the sample shapes it as much as one just ahead.
    if (edges.front().at <= n) return 0;
    const std::int64_t last_quiet = floor_to_int(edges.front().at - BLEP_HALF_WIDTH);
    return std::clamp<std::int64_t>(last_quiet - next_sample + 1, 0, limit);
  }

  // How many samples from the next one on (a shaped one) some edge comes near, at most `limit`.
  std::int64_t shaped_samples(std::int64_t limit) {
    std::int64_t end = next_sample;
    for (const Edge& e : edges) {
      const std::int64_t first = floor_to_int(e.at - BLEP_HALF_WIDTH) + 1;
      if (first > end || end - next_sample >= limit) break;
      end = std::max(end, ceil_to_int(e.at + BLEP_HALF_WIDTH));
    }
    return std::clamp<std::int64_t>(end - next_sample, 1, limit);
  }

  // Clamped before it is rounded, which gives the same whole number for any level.
  static std::int16_t to_output(double x) {
    return static_cast<std::int16_t>(round_to_even(std::clamp(x * 32767.0, -32768.0, 32767.0)));
  }

  std::int16_t filter(double x) {
    const double dc_free = x - dc_in + dc_pole * dc_out;
    dc_in = x;
    dc_out = dc_free;
    low_pass += low_pass_gain * (dc_free - low_pass);
    return to_output(low_pass);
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
      out[i] = to_output(low_pass);
    }
    next_sample += count;
  }

  // `count` samples some edge shapes: each the level, stepped where an edge is reached, plus the
  // residuals laid in its slot (which are then cleared for the sample that next uses it). The
  // same sums as filter(), on copies the slots' stores cannot touch.
  void fill_shaped(std::int16_t* out, std::int64_t count) {
    double* const shaped = shape.data();
    double* const stepped = steps.data();
    const std::size_t mask = shape.size() - 1;
    double x_level = level, in = dc_in, dc = dc_out, lp = low_pass;
    for (std::int64_t i = 0; i < count; ++i) {
      const std::size_t s = static_cast<std::size_t>(next_sample + i) & mask;
      x_level += stepped[s];
      const double x = x_level + shaped[s];
      stepped[s] = 0.0;
      shaped[s] = 0.0;
      const double dc_free = x - in + dc_pole * dc;
      in = x;
      dc = dc_free;
      lp += low_pass_gain * (dc_free - lp);
      out[i] = to_output(lp);
    }
    level = x_level;
    dc_in = in;
    dc_out = dc;
    low_pass = lp;
    next_sample += count;
  }

  void render_piece(std::int16_t* out, std::int64_t count) {
    produce_for(next_sample + count);
    for (std::int64_t i = 0; i < count;) {
      const std::int64_t quiet = quiet_samples(count - i);
      if (quiet > 0) {
        fill_level(out + i, quiet, level);
      } else {
        const std::int64_t shaped = shaped_samples(count - i);
        fill_shaped(out + i, shaped);
        i += shaped;
        continue;
      }
      i += quiet;
    }
  }

  void render(std::int16_t* out, std::int64_t count) {
    // Even an empty request fixes the edges it would need, as a longer one would.
    if (count == 0) produce_for(next_sample);
    for (std::int64_t done = 0; done < count;) {
      const std::int64_t piece = std::min(count - done, RENDER_PIECE_SAMPLES);
      render_piece(out + done, piece);
      done += piece;
    }
  }

  // Moves the next sample to `target` without rendering those in between: the steps they held
  // still move the level.
  void pass_over(std::int64_t target) {
    for (std::int64_t n = next_sample; n < std::min(target, shaped_until); ++n) {
      level += steps[slot(n)];
      steps[slot(n)] = 0.0;
      shape[slot(n)] = 0.0;
    }
    next_sample = target;
    shaped_until = std::max(shaped_until, next_sample);
  }
};

SpeakerSynth::SpeakerSynth(int sample_rate_hz, int volume_percent)
    : state_(new State(sample_rate_hz, volume_percent)) {}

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
  s.pass_over(std::max(s.next_sample, target - BLEP_HALF_WIDTH));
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
