#include "platform/card_clock_follower.h"

#include <algorithm>
#include <cmath>

namespace veldorin::platform {
namespace {

// The moments the card asks at wobble by a millisecond or more (the card's thread is scheduled
// like any other), while its clock drifts from the time base by a steady fraction: the follower
// reacts fast while it learns the card's pace, then slowly, so that the wobble barely moves the
// pitch. Its reach, in periods, grows from START_REACH to FINAL_REACH (about two seconds of
// periods of 10 ms).
constexpr double START_REACH_PERIODS = 4.0;
constexpr double FINAL_REACH_PERIODS = 200.0;
// How quickly the reach grows: by one period every this many periods.
constexpr double REACH_GROWTH_PERIODS = 4.0;
// Cards whose clock is further off than this are not followed but taken up again.
constexpr double MAX_RATE_DIFFERENCE = 0.05;
// See next_period: 2 ms, and 1 % (a sixth of a semitone) of pitch while the sound catches up.
constexpr double CATCH_UP_CYCLES = 0.002 * GENERATOR_CLOCK_HZ;
constexpr double CATCH_UP_RATE = 0.01;
// The first requests of a card come in a burst while it fills its buffer: what is taken up again
// then is part of the start, not a stall.
constexpr Cycles STARTING_CYCLES = GENERATOR_CLOCK_HZ / 4;

}  // namespace

CardClockFollower::CardClockFollower(int rate_hz, Cycles delay_cycles, Cycles card_buffer_cycles)
    : nominal_cycles_per_sample_(static_cast<double>(GENERATOR_CLOCK_HZ) / rate_hz),
      delay_cycles_(delay_cycles),
      card_buffer_cycles_(card_buffer_cycles),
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
  ++periods_;
  // Behind by more than the delay: the card stalled that long and what it missed is past.
  // Ahead so far that the period would reach what the show has not fixed yet: it asked early.
  const double ahead_limit =
      static_cast<double>(delay_cycles_ - card_buffer_cycles_) - period_cycles;
  if (error < -static_cast<double>(delay_cycles_) || error > std::max(ahead_limit, 0.0)) {
    return take_up_again(now, position, count, now >= STARTING_CYCLES);
  }
  // While the card starts, its place is found rather than caught up with.
  if (now < STARTING_CYCLES && std::fabs(error) > CATCH_UP_CYCLES) {
    return take_up_again(now, position, count, false);
  }

  // A loop of the second order, critically damped: the proportional part pulls the offset back,
  // the integral part learns the card's lasting difference of pace. An offset beyond
  // CATCH_UP_CYCLES (the card missed a moment, or the loop is still learning) is made up at no more
  // than CATCH_UP_RATE, and teaches the integral nothing: it is no difference of pace.
  const double reach =
      std::min(FINAL_REACH_PERIODS,
               START_REACH_PERIODS + static_cast<double>(periods_) / REACH_GROWTH_PERIODS);
  const double omega = 1.0 / reach;
  const double smoothing = std::min(1.0, 4.0 * omega);
  smoothed_error_ += (error - smoothed_error_) * smoothing;
  const double relative = smoothed_error_ / period_cycles;
  if (std::fabs(smoothed_error_) < CATCH_UP_CYCLES) {
    rate_correction_ = std::clamp(rate_correction_ + omega * omega * relative, -MAX_RATE_DIFFERENCE,
                                  MAX_RATE_DIFFERENCE);
  }
  const double pull = std::clamp(-2.0 * omega * relative, -CATCH_UP_RATE, CATCH_UP_RATE);
  const double change =
      std::clamp(pull - rate_correction_, -MAX_RATE_DIFFERENCE, MAX_RATE_DIFFERENCE);
  cycles_per_sample_ = nominal_cycles_per_sample_ * (1.0 + change);

  Period p;
  p.cycles_per_sample = cycles_per_sample_;
  return p;
}

}  // namespace veldorin::platform
