/*
 * Weighs the presented pictures against the display's own refreshes. Pictures without a refresh
 * are dropped, and the first and last of the rest fix a straight line that gives each refresh its
 * moment. One pass goes picture by picture for order, lateness and lead; another goes refresh by
 * refresh, comparing the screen with the newest changed frame due. The totals are printed and also
 * appended to `figures`.
 */
#include "bench/live/refresh_figures.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/output_delay.h"
#include "platform/refresh_schedule.h"

namespace veldorin::bench {

void report_refreshes(const std::vector<platform::PresentedFrame>& presented,
                      const std::vector<std::int64_t>& changed, Figures& figures) {
  using platform::Cycles;
  // The order of arrival is kept: the front and back stand for the first and last refresh, so the
  // pictures have to come in by rising refresh.
  std::vector<platform::PresentedFrame> paced;
  for (const auto& p : presented) {
    if (p.refresh >= 0) paced.push_back(p);
  }
  if (paced.size() < 2) return;
  const auto& first = paced.front();
  const auto& last = paced.back();
  // Both differences must be positive, as the rate below divides one by the other.
  if (last.refresh <= first.refresh || last.shown_at <= first.shown_at) return;
  // The display's refreshes as it told them: the rate from the first and the last.
  const std::int64_t span = last.refresh - first.refresh;
  // The rate goes in as a fraction: 600 refreshes over ten seconds give 600 * clock over 10 *
  // clock, which is 60 Hz.
  platform::RefreshSchedule refreshes(span * platform::GENERATOR_CLOCK_HZ,
                                      last.shown_at - first.shown_at);
  // Refresh 0 of the schedule is the first picture's, so later lookups count from `first.refresh`.
  refreshes.align(first.shown_at);
  const double hz = static_cast<double>(span) * platform::GENERATOR_CLOCK_HZ /
                    static_cast<double>(last.shown_at - first.shown_at);

  std::int64_t out_of_order = 0, late = 0, skipped_refreshes = 0, latest = 0;
  for (std::size_t i = 0; i < paced.size(); ++i) {
    if (paced[i].refresh > paced[i].target_refresh) ++late;
    latest = std::max(latest, paced[i].refresh - paced[i].target_refresh);
    if (i > 0 && paced[i].number < paced[i - 1].number) ++out_of_order;
    if (i > 0 && paced[i].refresh == paced[i - 1].refresh) ++skipped_refreshes;
  }
  // How long before the refresh it was presented for each picture went to the display (that
  // refresh's moment from the straight line): a late picture sent as early as the others were was
  // taken late by the display; one sent late missed the display's own deadline.
  const auto lead_ms = [&](const platform::PresentedFrame& p) {
    const Cycles target_at = refreshes.refresh(p.target_refresh - first.refresh);
    return static_cast<double>(target_at - p.sent_at) * 1000.0 / platform::GENERATOR_CLOCK_HZ;
  };
  double least_on_time_ms = 0;
  std::int64_t least_on_time_number = -1;
  // Tells a real least lead from the starting 0, which a positive lead would never undercut.
  bool any_on_time = false;
  std::vector<std::string> late_ones;
  for (const auto& p : paced) {
    // Without a sending moment there is no lead to work out; such a picture was still counted in
    // the pass above.
    if (p.sent_at == platform::NEVER) continue;
    const double lead = lead_ms(p);
    if (p.refresh > p.target_refresh) {
      // Counted from the last refresh the display had told of when the picture was begun.
      const auto after_told = [&](Cycles at) {
        return static_cast<double>(at - p.told_refresh_at) * 1000.0 / platform::GENERATOR_CLOCK_HZ;
      };
      char line[256];
      std::snprintf(
          line, sizeof line,
          "; a late one (frame %lld) %.3f ms before it: after the refresh told before "
          "it, the word of it taken at %.3f ms, drawing begun at %.3f ms, sent at %.3f ms",
          static_cast<long long>(p.number), lead, after_told(p.word_taken_at),
          after_told(p.began_at), after_told(p.sent_at));
      late_ones.emplace_back(line);
    } else if (!any_on_time || lead < least_on_time_ms) {
      least_on_time_ms = lead;
      least_on_time_number = p.number;
      any_on_time = true;
    }
  }
  // Refresh by refresh: the frame on the screen against the newest changed frame due by then.
  std::int64_t matching = 0, behind = 0, ahead = 0;
  // Moves only forward, and past several pictures of one refresh to the last: with pictures at
  // refreshes 10, 11, 11 and 13, refreshes 11 and 12 both show the third.
  std::size_t shown = 0;
  for (std::int64_t n = 0; n <= span; ++n) {
    const std::int64_t msc = first.refresh + n;
    while (shown + 1 < paced.size() && paced[shown + 1].refresh <= msc) ++shown;
    const std::int64_t on_screen = paced[shown].number;
    const Cycles moment = refreshes.refresh(n);
    const auto due_end =
        std::upper_bound(changed.begin(), changed.end(),
                         platform::frame_shown_at(moment, platform::LIVE_OUTPUT_DELAY_CYCLES));
    // The search needs `changed` in rising order. With frames 3, 8 and 12 and a limit of 8, the
    // end points at 12 and the ideal is 8; with a limit of 2 nothing is due yet and -1 stands in.
    const std::int64_t ideal = due_end == changed.begin() ? -1 : *(due_end - 1);
    if (on_screen == ideal) {
      ++matching;
    } else if (on_screen < ideal) {
      ++behind;
    } else {
      ++ahead;
    }
  }
  // Both ends count: refreshes 100 to 160 make 61, the sum of the three tallies.
  const std::int64_t refreshes_total = span + 1;
  std::printf(
      "at the display's refreshes (%.3f Hz): %zu pictures over %lld refreshes; %lld refreshes "
      "showed the ideal frame, %lld an older one, %lld a newer one; %lld pictures out of order, "
      "%lld at a later refresh than asked (by %lld at most), %lld shown at the same refresh as the "
      "one before\n",
      hz, paced.size(), static_cast<long long>(refreshes_total), static_cast<long long>(matching),
      static_cast<long long>(behind), static_cast<long long>(ahead),
      static_cast<long long>(out_of_order), static_cast<long long>(late),
      static_cast<long long>(latest), static_cast<long long>(skipped_refreshes));
  if (any_on_time) {
    std::printf(
        "pictures sent before the refresh they were presented for: on time at least %.3f ms "
        "before it (frame %lld)",
        least_on_time_ms, static_cast<long long>(least_on_time_number));
    for (const std::string& late_one : late_ones) std::printf("%s", late_one.c_str());
    std::printf("\n");
    // Added only when some picture was on time, so a reader of the figures may not find it.
    figures.emplace_back("refresh_least_on_time_lead_ms", std::to_string(least_on_time_ms));
  }
  figures.emplace_back("refresh_hz", std::to_string(hz));
  figures.emplace_back("refresh_pictures", std::to_string(paced.size()));
  figures.emplace_back("refresh_count", std::to_string(refreshes_total));
  figures.emplace_back("refresh_ideal", std::to_string(matching));
  figures.emplace_back("refresh_older", std::to_string(behind));
  figures.emplace_back("refresh_newer", std::to_string(ahead));
  figures.emplace_back("refresh_out_of_order", std::to_string(out_of_order));
  figures.emplace_back("refresh_late", std::to_string(late));
}

}  // namespace veldorin::bench
