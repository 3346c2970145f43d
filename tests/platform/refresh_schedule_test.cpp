// The show's 70.086 Hz frames on displays that refresh at rates of their own: which frame each
// refresh shows and how long each frame stays on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/output_delay.h"
#include "platform/refresh_schedule.h"

namespace veldorin::platform {
namespace {

constexpr Cycles DELAY = LIVE_OUTPUT_DELAY_CYCLES;

TEST(RefreshSchedule, EachRefreshShowsTheNewestFrameDueByItAndHoldsItUntilANewerOneIsDue) {
  struct Case {
    std::int64_t hz;
    // The frames refreshes 0 to 15 show, and how many refreshes frames 0 to 15 stay.
    std::vector<std::int64_t> shown;
    std::vector<int> held;
    // Over the first second of refreshes: frames due and never seen, the longest hold, the
    // shortest hold of a frame that was seen.
    int unseen, longest, shortest;
  };
  const Case cases[] = {
      // Ten frames a second are never seen, one after every five or six.
      {60,
       {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17},
       {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1},
       9,
       1,
       1},
      // Every frame is seen; one in fourteen stays for two refreshes.
      {75,
       {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2},
       0,
       2,
       1},
      {120,
       {0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 7, 7, 8, 8},
       {2, 2, 2, 1, 2, 2, 1, 2, 2, 2, 1, 2, 2, 1, 2, 2},
       0,
       2,
       1},
      {144,
       {0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7},
       {2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
       0,
       3,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    RefreshSchedule schedule(c.hz);
    // The display was first seen refreshing a little after frame 0 fell due.
    schedule.align(blank_start_cycle(0) + DELAY + 1000);
    std::vector<std::int64_t> shown;
    std::map<std::int64_t, int> held;
    std::int64_t last = -1;
    for (std::int64_t n = 0; n < c.hz; ++n) {
      const std::int64_t frame = frame_shown_at(schedule.refresh(n), DELAY);
      // Never an older frame after a newer one.
      ASSERT_GE(frame, last) << n;
      last = frame;
      if (n < 16) shown.push_back(frame);
      ++held[frame];
    }
    EXPECT_EQ(shown, c.shown);
    std::vector<int> first_held;
    int unseen = 0, longest = 0, shortest = 1000;
    for (std::int64_t k = 0; k <= last; ++k) {
      const int h = held.count(k) != 0 ? held[k] : 0;
      if (k < 16) first_held.push_back(h);
      if (h == 0) ++unseen;
      longest = std::max(longest, h);
      if (h > 0) shortest = std::min(shortest, h);
    }
    EXPECT_EQ(first_held, c.held);
    EXPECT_EQ(unseen, c.unseen);
    EXPECT_EQ(longest, c.longest);
    EXPECT_EQ(shortest, c.shortest);
  }
}

TEST(RefreshSchedule, RefreshesFollowTheRateExactlyFromTheOneLastSeen) {
  RefreshSchedule ntsc(60000, 1001);  // 59.94 Hz
  const Cycles seen = 5'000'000;
  ntsc.align(seen);
  // 60000 refreshes last exactly 1001 s, with no drift of rounding over the 16 minutes.
  EXPECT_EQ(ntsc.refresh(60000), seen + 1001 * GENERATOR_CLOCK_HZ);
  EXPECT_EQ(ntsc.refresh(-1), seen - (GENERATOR_CLOCK_HZ * 1001 + 59999) / 60000);

  RefreshSchedule sixty(60);
  sixty.align(seen);
  const Cycles period_floor = GENERATOR_CLOCK_HZ / 60;  // 19886.33 cycles
  struct Case {
    Cycles at;
    Cycles at_or_after, before;
  };
  const Case cases[] = {
      {seen, seen, seen - period_floor - 1},
      {seen + 1, seen + period_floor, seen},
      {seen + period_floor, seen + period_floor, seen},
      {seen + period_floor + 1, seen + 2 * GENERATOR_CLOCK_HZ / 60, seen + period_floor},
      {seen - 1, seen, seen - period_floor - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at - seen);
    EXPECT_EQ(sixty.refresh_at_or_after(c.at), c.at_or_after);
    EXPECT_EQ(sixty.refresh_before(c.at), c.before);
  }
  // Seen again later, a little off the old count: the new sighting stands.
  sixty.align(seen + 100 * period_floor + 7);
  EXPECT_EQ(sixty.refresh_at_or_after(seen + 100 * period_floor + 8),
            seen + 100 * period_floor + 7 + period_floor);
}

TEST(RefreshSchedule, NoFrameIsShownBeforeItIsDue) {
  EXPECT_EQ(frame_shown_at(blank_start_cycle(0) + DELAY - 1, DELAY), -1);
  EXPECT_EQ(frame_shown_at(blank_start_cycle(0) + DELAY, DELAY), 0);
  EXPECT_EQ(frame_shown_at(blank_start_cycle(7) + DELAY - 1, DELAY), 6);
  EXPECT_EQ(frame_shown_at(blank_start_cycle(7) + DELAY, DELAY), 7);
}

TEST(RefreshSchedule, APictureIsPlannedFromARefreshToldNoFurtherBackThanTwiceTheRatesSpan) {
  // The first refreshes told are a few apart: the show's first still picture of a second outlasts
  // what their rate can plan over, while a rate learnt over a minute plans over two.
  struct Case {
    std::uint64_t first_us, told_us, now_us;
    bool fresh;
  };
  const Case cases[] = {
      {0, 33'334, 33'334 + 66'668, true},      // twice the span: still planned from
      {0, 33'334, 33'334 + 66'669, false},     // further: the display is asked first
      {0, 33'334, 33'334 + 1'100'000, false},  // the first still picture
      {0, 60'000'000, 62'000'000, true},       // after a minute of pictures
      {0, 60'000'000, 60'000'000 + 120'000'001, false},
      {5'000, 5'000, 9'000'000, true},  // one refresh told: no rate to doubt yet
      {0, 33'334, 33'000, true},        // the clock read before the word came
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now_us - c.told_us);
    EXPECT_EQ(refresh_word_fresh(c.now_us, c.told_us, c.first_us), c.fresh);
  }
}

}  // namespace
}  // namespace veldorin::platform
