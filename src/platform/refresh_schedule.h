// A display that paces presentation shows a new picture only at its refreshes, at a rate of its
// own (60, 75, 120, 144 Hz), while the show composes its frames at 70.086 Hz. Each refresh then
// shows the newest frame that is due by it (its moment plus the output's delay): a frame is never
// shown before it is due, never after a newer one, and a frame that a newer one follows before
// the next refresh is never seen. The window draws the frame for a refresh while the display
// shows the one before, so that drawing never costs a refresh.
//
// Everything here is on the live time base, in generator-clock cycles; the display's moments are
// turned into it by whoever reads them (a Present completion, a frame callback, a vsync).
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace veldorin::platform {

// The newest show frame whose moment plus `delay` has come by `refresh`: the frame a refresh at
// that moment shows. -1 before the first frame is due.
inline std::int64_t frame_shown_at(Cycles refresh, Cycles delay) {
  if (refresh - delay < blank_start_cycle(0)) return -1;
  return first_frame_at_or_after(refresh - delay + 1) - 1;
}

// Whether a picture may be planned from the refresh the display last told of (at `told_us`, on
// the monotonic clock in microseconds), with the rate learnt between the first told (`first_us`)
// and it, at `now_us`. The display tells each refresh to within a millisecond or so, so a rate
// learnt over a few refreshes is off by a few per cent, and planned from over a long still
// picture a picture goes to the display after the refresh it was meant for. Further from the last
// word than twice the span the rate was learnt over, the display is asked where it stands first.
inline bool refresh_word_fresh(std::uint64_t now_us, std::uint64_t told_us,
                               std::uint64_t first_us) {
  if (now_us <= told_us || told_us <= first_us) return true;
  return now_us - told_us <= 2 * (told_us - first_us);
}

class RefreshSchedule {
 public:
  // A display that refreshes `rate_numerator / rate_denominator` times a second (60 / 1, or
  // 60000 / 1001 for 59.94 Hz), first seen refreshing at cycle 0.
  explicit RefreshSchedule(std::int64_t rate_numerator, std::int64_t rate_denominator = 1)
      : numerator_(rate_numerator), denominator_(rate_denominator) {}

  // The display was seen refreshing at `at`: the refreshes from then on are counted from it.
  void align(Cycles at) { origin_ = at; }

  // Refresh `n` after (or, negative, before) the one last seen.
  Cycles refresh(std::int64_t n) const {
    return origin_ + floor_div(n * cycles_per_second(), numerator_);
  }

  // How many refreshes after the one last seen the first at or after `at` comes.
  std::int64_t refreshes_until(Cycles at) const {
    // floor(n * P) >= a exactly when n * P >= a, for a whole a: n = ceil(a / P).
    return ceil_div((at - origin_) * numerator_, cycles_per_second());
  }

  // The first refresh at or after `at`.
  Cycles refresh_at_or_after(Cycles at) const { return refresh(refreshes_until(at)); }

  // The refresh before the first at or after `at`: the window draws the picture for a refresh
  // while the display shows the one before, so that the display has it a whole refresh ahead.
  Cycles refresh_before(Cycles at) const { return refresh(refreshes_until(at) - 1); }

 private:
  Cycles cycles_per_second() const { return GENERATOR_CLOCK_HZ * denominator_; }
  static std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
  }
  static std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

  std::int64_t numerator_;
  std::int64_t denominator_;
  Cycles origin_ = 0;
};

}  // namespace veldorin::platform
