#include "platform/card_clock_follower.h"

#include <algorithm>
#include <cmath>

namespace veldorin::platform {
namespace {

// The moments the card asks at wobble by a millisecond or more (the card's thread is scheduled
// like any other), while its clock drifts from the time base by a steady fraction, or, for a card
// driven by a timer on a busy machine, by a fraction that changes with the load. While the sound
// strays from its moment, a loop follows it with a reach of FOLLOW_REACH periods (0.3 to 0.6 s):
// fast enough to keep up with a timer's wandering within a few tenths of a millisecond.
constexpr double FOLLOW_REACH_PERIODS = 30.0;
// A sound server's requests keep their place on average, but their moments step to and fro by a
// tenth of a millisecond or so every few seconds (its timer, its own scheduling), none of which is
// the card's clock. Followed over the short reach, each such step swung the pitch by some 300
// parts in a million and back within half a second, heard as a stretch of sound a little off the
// show. So while the sound keeps within SETTLED of its moment (smoothed over the short reach),
// the reach grows by REACH_GROWTH a period up to SETTLED_REACH (about six seconds): the pace is
// then learnt over that span, and a step of the requests moves the pitch by a few parts in a
// million, over seconds. The growth takes some 230 periods, so that a pace the start learnt in a
// hurry is put right by the short reach first. Once the sound strays past STRAYED (the card's
// pace really changed) the short reach is back at once.
constexpr double SETTLED_REACH_PERIODS = 300.0;
constexpr double SETTLED_CYCLES = 0.00025 * GENERATOR_CLOCK_HZ;
constexpr double STRAYED_CYCLES = 0.0004 * GENERATOR_CLOCK_HZ;
constexpr double REACH_GROWTH = 1.01;
// Cards whose clock is further off than this are not followed but taken up again. (A card driven
// by a timer on a busy machine can fall 5 % behind.)
constexpr double MAX_RATE_DIFFERENCE = 0.08;
// The pull on the offset changes the pitch by at most this much (two thirds of a semitone) beyond
// the learnt pace; while it is held there the pace is learnt at a quarter of its rate, so that a
// step of the offset (the card missed a moment) teaches little, and a jump of the card's pace
// still gets learnt.
constexpr double PULL_LIMIT = 0.04;
constexpr double HELD_LEARNING = 0.25;
// The largest change of pace from one period to the next, once started.
constexpr double MAX_RATE_STEP = 0.002;
// The first requests of a card come in a burst while it fills its buffer, and its pace is not
// known yet: for the first STARTING_SECONDS of samples (three quarters of a second, whatever the
// period, while the show is still silent) the sound is put in its place whenever it strays by
// STARTING_TOLERANCE, not counted as a resync, and the loop reaches over STARTING_REACH periods
// only, so that the pace is learnt before the first tone.
constexpr double STARTING_SECONDS = 0.75;
constexpr double STARTING_TOLERANCE_CYCLES = 0.010 * GENERATOR_CLOCK_HZ;
constexpr double STARTING_REACH_PERIODS = 10.0;
// A sound server's new stream asks for its first periods at once, to fill its buffer, and only
// then at the card's pace: the sound placed at the first request stands some milliseconds off
// the moments of the next ones. Pulled back by the loop, that swung the pace by thousands of
// parts in a million through the start, and it was still wrong by hundreds at the first tones.
// So over the first BURST_SECONDS of samples the sound is put in its place whenever it strays by
// BURST_TOLERANCE.
constexpr double BURST_SECONDS = 0.1;
constexpr double BURST_TOLERANCE_CYCLES = 0.001 * GENERATOR_CLOCK_HZ;

}  // namespace

double CardClockFollower::next_reach_periods(double reach_periods, double offset_cycles) {
  const double off = std::fabs(offset_cycles);
  if (off < SETTLED_CYCLES) return std::min(reach_periods * REACH_GROWTH, SETTLED_REACH_PERIODS);
  if (off > STRAYED_CYCLES) return FOLLOW_REACH_PERIODS;
  return reach_periods;
}

CardClockFollower::CardClockFollower(int rate_hz, Cycles delay_cycles, Cycles card_buffer_cycles)
    : nominal_cycles_per_sample_(static_cast<double>(GENERATOR_CLOCK_HZ) / rate_hz),
      delay_cycles_(delay_cycles),
      card_buffer_cycles_(card_buffer_cycles),
      reach_periods_(FOLLOW_REACH_PERIODS),
      cycles_per_sample_(nominal_cycles_per_sample_) {}

CardClockFollower::Period CardClockFollower::take_up_again(Cycles now, Cycles position,
                                                           std::size_t count, bool resync) {
  Period p;
  p.resync = resync;
  const Cycles wanted = wanted_position(now);
  if (wanted > position) {
    p.skip_to = wanted;
  } else {
    // Ahead of its moment: the sound waits, for at most the period (the next one goes on).
    const double hold = static_cast<double>(position - wanted) / cycles_per_sample_;
    p.hold_samples = std::min(count, static_cast<std::size_t>(std::llround(hold)));
  }
  smoothed_error_ = 0;
  recent_error_ = 0;
  last_errors_[0] = last_errors_[1] = 0;
  p.cycles_per_sample = cycles_per_sample_;
  return p;
}

CardClockFollower::Period CardClockFollower::next_period(Cycles now, Cycles position,
                                                         std::size_t count) {
  const double period_cycles = static_cast<double>(count) * nominal_cycles_per_sample_;
  const double error = static_cast<double>(position - wanted_position(now));
  if (!started_) {
    started_ = true;
    return take_up_again(now, position, count, false);
  }
  samples_ += count;
  const bool starting = static_cast<double>(samples_) <
                        STARTING_SECONDS * GENERATOR_CLOCK_HZ / nominal_cycles_per_sample_;
  if (take_up_next_) {
    take_up_next_ = false;
    return take_up_again(now, position, count, !starting);
  }
  // Behind by more than the delay: the card stalled that long and what it missed is past.
  // Ahead so far that the period would reach what the show has not fixed yet: it asked early.
  const double ahead_limit =
      static_cast<double>(delay_cycles_ - card_buffer_cycles_) - period_cycles;
  if (error < -static_cast<double>(delay_cycles_) || error > std::max(ahead_limit, 0.0)) {
    return take_up_again(now, position, count, !starting);
  }
  // While the card starts, its place is found again whenever it strays far (the burst of the
  // first requests, a window system starting up beside it) and its pace learnt quickly.
  const bool bursting = static_cast<double>(samples_) <
                        BURST_SECONDS * GENERATOR_CLOCK_HZ / nominal_cycles_per_sample_;
  if (starting &&
      std::fabs(error) > (bursting ? BURST_TOLERANCE_CYCLES : STARTING_TOLERANCE_CYCLES)) {
    return take_up_again(now, position, count, false);
  }

  // A loop of the second order, critically damped: the proportional part pulls the offset back,
  // the integral part follows the card's pace.
  const double omega = 1.0 / (starting ? STARTING_REACH_PERIODS : reach_periods_);
  const double smoothing = 4.0 * omega;
  smoothed_error_ += (error - smoothed_error_) * smoothing;
  // Whether the sound keeps to its moment is judged over the short reach, whatever the loop's,
  // and from the median of the last three requests: one request a few milliseconds late (the
  // card's thread woke late once) is no stray, while a pace that changed shows in every request.
  const double median = std::max(std::min(error, last_errors_[0]),
                                 std::min(std::max(error, last_errors_[0]), last_errors_[1]));
  last_errors_[1] = last_errors_[0];
  last_errors_[0] = error;
  recent_error_ += (median - recent_error_) * (4.0 / FOLLOW_REACH_PERIODS);
  if (!starting) reach_periods_ = next_reach_periods(reach_periods_, recent_error_);
  const double relative = smoothed_error_ / period_cycles;
  const double wanted_pull = -2.0 * omega * relative;
  const double pull = std::clamp(wanted_pull, -PULL_LIMIT, PULL_LIMIT);
  const double learnt = pull == wanted_pull ? relative : HELD_LEARNING * -pull / (2.0 * omega);
  rate_correction_ = std::clamp(rate_correction_ + omega * omega * learnt, -MAX_RATE_DIFFERENCE,
                                MAX_RATE_DIFFERENCE);
  const double change =
      std::clamp(pull - rate_correction_, -MAX_RATE_DIFFERENCE, MAX_RATE_DIFFERENCE);
  // A change of pace is a change of pitch: it comes on gradually.
  const double now_change = cycles_per_sample_ / nominal_cycles_per_sample_ - 1.0;
  const double step = starting ? MAX_RATE_DIFFERENCE : MAX_RATE_STEP;
  cycles_per_sample_ =
      nominal_cycles_per_sample_ * (1.0 + std::clamp(change, now_change - step, now_change + step));

  Period p;
  p.cycles_per_sample = cycles_per_sample_;
  return p;
}

}  // namespace veldorin::platform
