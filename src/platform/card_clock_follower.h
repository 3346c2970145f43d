// Keeps the sound a constant delay behind the time base on a sound card that keeps its own clock.
// The card asks for a period of samples whenever it has room; the moments it asks at, read on the
// time base, tell how fast it really plays. The follower answers each request with where on the
// time base the period's samples stand and how many cycles each one covers: a card that runs a
// little slow or fast is followed by stretching every sample a little, so that nothing is left
// out or played twice. Only when the card has stalled longer than the delay (or asks far ahead of
// what the show has fixed) is the sound taken up again at the right place, once.
// Pure arithmetic on the moments it is given: the tests drive it with a fake clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace veldorin::platform {

class CardClockFollower {
 public:
  // `delay_cycles`: how far behind the time base a sample is heard. `card_buffer_cycles`: how long
  // after the card asks for a period its first sample is heard (the period it is playing
  // meanwhile); it is part of the delay.
  CardClockFollower(int rate_hz, Cycles delay_cycles, Cycles card_buffer_cycles);

  struct Period {
    // Samples to hold at the start of the period without moving on the time base: the sound had
    // got ahead of its moment.
    std::size_t hold_samples = 0;
    // NEVER, or the cycle the sound jumps forward to before the period (it had fallen behind).
    Cycles skip_to = NEVER;
    // What each rendered sample of the period covers on the time base.
    double cycles_per_sample = 0;
    // The sound was taken up again at a new place (a stall, not the start).
    bool resync = false;
  };

  // The card asks at `now` (time base) for `count` samples; the sound stands at `position`, the
  // cycle of the next sample not yet played.
  Period next_period(Cycles now, Cycles position, std::size_t count);

  // While the time base stands still (the show's thread, held up, has yet to hold it back) the
  // moments of the requests say nothing of the card's pace: the sound plays on at the pace learnt.
  Period coast() const {
    Period p;
    p.cycles_per_sample = cycles_per_sample_;
    return p;
  }
  // The time base jumped back against the card's clock (it stood still for a held-up show): the
  // next request takes the sound up again at its place, once, rather than pulling the pitch
  // towards it for a third of a second.
  void take_up_next() { take_up_next_ = true; }

  // Where the next sample should stand for the card asking at `now`.
  Cycles wanted_position(Cycles now) const { return now + card_buffer_cycles_ - delay_cycles_; }
  // The card's pace against the time base as last followed: above 1, the card is fast.
  double rate_ratio() const { return nominal_cycles_per_sample_ / cycles_per_sample_; }
  // How far the sound stood from its moment at the last request, smoothed, in cycles (positive:
  // it is heard early).
  double offset_cycles() const { return smoothed_error_; }
  // The loop's reach, in periods, after one that found the sound `offset_cycles` (smoothed) from
  // its moment: it grows while the sound keeps close to it and shrinks once it strays.
  static double next_reach_periods(double reach_periods, double offset_cycles);
  double reach_periods() const { return reach_periods_; }

 private:
  Period take_up_again(Cycles now, Cycles position, std::size_t count, bool resync);

  double nominal_cycles_per_sample_;
  Cycles delay_cycles_;
  Cycles card_buffer_cycles_;
  bool started_ = false;
  bool take_up_next_ = false;
  std::int64_t samples_ = 0;  // asked for since the first request
  double smoothed_error_ = 0;
  double recent_error_ = 0;         // the offset smoothed over the short reach
  double last_errors_[2] = {0, 0};  // the offsets found at the last two requests
  double reach_periods_;  // the loop's reach once started, between the short and the settled one
  double rate_correction_ = 0;  // the integral part: the card's lasting difference of pace
  double cycles_per_sample_;
};

}  // namespace veldorin::platform
