/*
 * Follows each point of a picture sequence and turns its changes in luminance and in red into
 * flash figures for each second. The colour helpers share one table of linear light. add_picture
 * compares a point with its stored state and records the indices of points that made a transition,
 * one list per picture and kind. seconds() slides a window over those lists with a running count
 * per point, and figures() reduces the counts to shares through most_in_a_field. Pictures must
 * come in showing order, since a point's state carries over.
 */
#include "flash_rules.h"

#include <algorithm>
#include <cmath>

namespace veldorin::flashes {
namespace {

// sRGB's transfer function undone: the share of full light a component of 0 to 255 gives.
const std::array<double, 256>& linear_light() {
  // Built once, at the first call, so that no pixel pays for std::pow. Component 10 (0.0392) takes
  // the straight part, 11 (0.0431) the power curve.
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[static_cast<std::size_t>(i)] =
          c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

// A transition counts when it has moved this far in each rule; a flash is two of them.
constexpr int OVER_LIMIT_TRANSITIONS = 2 * MOST_FLASHES_A_SECOND + 1;

}  // namespace

double relative_luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const auto& l = linear_light();
  return 0.2126 * l[r] + 0.7152 * l[g] + 0.0722 * l[b];
}

bool saturated_red(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const auto& l = linear_light();
  const double sum = l[r] + l[g] + l[b];
  // The sum is tested first because black would otherwise pass as 0 >= 0. Orange (255, 128, 0)
  // still counts: 1 / (1 + 0.216) is 0.82.
  return sum > 0 && l[r] >= RED_SHARE * sum;
}

std::array<double, 2> chromaticity(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const auto& l = linear_light();
  const double lr = l[r], lg = l[g], lb = l[b];
  // sRGB's primaries and D65 white in CIE XYZ.
  const double x = 0.4124 * lr + 0.3576 * lg + 0.1805 * lb;
  const double y = 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
  const double z = 0.0193 * lr + 0.1192 * lg + 0.9505 * lb;
  const double d = x + 15 * y + 3 * z;
  // Only black has no light to divide by; white's d is positive, so the call goes one level deep.
  if (d <= 0) return chromaticity(255, 255, 255);
  return {4 * x / d, 9 * y / d};
}

// The window is rounded up to whole pictures: 70.09 Hz gives 71, while the tiny subtraction keeps
// a rate a hair above 60 at 60. A 320 x 200 picture gets a field of 107 x 67 points.
FlashMeter::FlashMeter(int width, int height, double rate_hz)
    : width_(width),
      height_(height),
      window_(std::max(1, static_cast<int>(std::ceil(rate_hz - 1e-9)))),
      field_width_(std::max(1, static_cast<int>(std::lround(width * 341.0 / 1024.0)))),
      field_height_(std::max(1, static_cast<int>(std::lround(height * 256.0 / 768.0)))),
      points_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
      previous_(points_.size() * 3, 0) {}

void FlashMeter::add_picture(const std::uint8_t* rgb) {
  const bool first = pictures_ == 0;
  // Both lists grow by one entry per picture even when nothing changes, because seconds() uses the
  // picture's number as the index.
  general_.emplace_back();
  red_.emplace_back();
  auto& general = general_.back();
  auto& red = red_.back();
  const auto count = static_cast<std::int32_t>(points_.size());
  for (std::int32_t i = 0; i < count; ++i) {
    Point& p = points_[static_cast<std::size_t>(i)];
    const std::uint8_t* c = rgb + static_cast<std::size_t>(i) * 3;
    std::uint8_t* before = &previous_[static_cast<std::size_t>(i) * 3];
    // A point as it was changes nothing: most of a scene stands still from picture to picture.
    if (!first && c[0] == before[0] && c[1] == before[1] && c[2] == before[2]) continue;
    before[0] = c[0];
    before[1] = c[1];
    before[2] = c[2];
    const auto lum = static_cast<float>(relative_luminance(c[0], c[1], c[2]));
    const bool is_red = saturated_red(c[0], c[1], c[2]);
    const auto uv = chromaticity(c[0], c[1], c[2]);
    // The first picture only sets the starting state: no transition is recorded and direction
    // stays 0.
    if (first) {
      p.extreme = p.low = p.high = lum;
      p.u = static_cast<float>(uv[0]);
      p.v = static_cast<float>(uv[1]);
      p.red = is_red;
      continue;
    }
    // The general rule: a change of 0.10 from the last turning point, the darker side below 0.80.
    const auto change = static_cast<float>(LUMINANCE_CHANGE);
    const auto darker_below = static_cast<float>(DARKER_BELOW);
    bool changed = false;
    // Before the first transition either direction may come, so both ends are tracked. Luminances
    // 0.30, 0.35, 0.41 count as a rise at the third picture, 0.11 above the low, though no single
    // step reached 0.10.
    if (p.direction == 0) {
      p.low = std::min(p.low, lum);
      p.high = std::max(p.high, lum);
      if (lum - p.low >= change && p.low < darker_below) {
        p.direction = 1;
        changed = true;
      } else if (p.high - lum >= change && lum < darker_below) {
        p.direction = -1;
        changed = true;
      }
    } else if (p.direction > 0) {
      // After a rise to 0.60, 0.52 changes nothing and 0.49 counts as a fall. A fall from 0.95 to
      // 0.84 is not counted, but the turning point stays at 0.95, so going on to 0.79 is.
      if (lum > p.extreme) {
        p.extreme = lum;
      } else if (p.extreme - lum >= change && lum < darker_below) {
        p.direction = -1;
        changed = true;
      }
    } else {
      if (lum < p.extreme) {
        // Here the turning point is the darker side, so it is the one held against DARKER_BELOW
        // below.
        p.extreme = lum;
      } else if (lum - p.extreme >= change && p.extreme < darker_below) {
        p.direction = 1;
        changed = true;
      }
    }
    if (changed) {
      p.extreme = lum;
      general.push_back(i);
    }
    // The red rule: to or from a saturated red, far enough in chromaticity from the last state.
    const double du = uv[0] - p.u, dv = uv[1] - p.v;
    // The stored state moves only when a transition counts, so small drifts add up against it.
    // Pure red lies about 0.26 from white, and as far from black, which shares white's
    // chromaticity.
    if ((is_red || p.red) && std::sqrt(du * du + dv * dv) > RED_CHROMATICITY_CHANGE) {
      p.u = static_cast<float>(uv[0]);
      p.v = static_cast<float>(uv[1]);
      p.red = is_red;
      red.push_back(i);
    }
  }
  ++pictures_;
}

// Finds the largest share of one field covered by points with at least at_least transitions,
// trying every position of the field inside the picture. The table of sums makes each position
// cost four lookups, whatever the field's size.
double FlashMeter::most_in_a_field(const std::vector<std::uint16_t>& counts, int at_least) const {
  // Sums over every rectangle from the top left corner, one row and column of zeros before.
  const int w = width_, h = height_;
  std::vector<std::int32_t> sums(static_cast<std::size_t>(w + 1) * static_cast<std::size_t>(h + 1),
                                 0);
  auto at = [&](int x, int y) -> std::int32_t& {
    return sums[static_cast<std::size_t>(y) * static_cast<std::size_t>(w + 1) +
                static_cast<std::size_t>(x)];
  };
  for (int y = 0; y < h; ++y) {
    std::int32_t row = 0;
    for (int x = 0; x < w; ++x) {
      // The comparison adds 1 or 0, so row holds the matching points of this row up to x.
      row += counts[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                    static_cast<std::size_t>(x)] >= at_least;
      at(x + 1, y + 1) = at(x + 1, y) + row;
    }
  }
  const int fw = std::min(field_width_, w), fh = std::min(field_height_, h);
  std::int32_t most = 0;
  for (int y = 0; y + fh <= h; ++y) {
    for (int x = 0; x + fw <= w; ++x) {
      // The strip to the left and the strip above are both taken off, which removes their shared
      // corner twice; the last term adds it back.
      most = std::max(most, at(x + fw, y + fh) - at(x, y + fh) - at(x + fw, y) + at(x, y));
    }
  }
  return static_cast<double>(most) / (static_cast<double>(field_width_) * field_height_);
}

// The counts are transitions, not flashes, so the thresholds here are doubled: 2 for one flash, 7
// for over the limit.
SecondFigures FlashMeter::figures(const std::vector<std::uint16_t>& counts) const {
  SecondFigures f;
  std::int64_t flashing = 0, over = 0;
  int most = 0;
  for (const std::uint16_t c : counts) {
    most = std::max<int>(most, c);
    flashing += c >= 2;
    over += c >= OVER_LIMIT_TRANSITIONS;
  }
  const auto all = static_cast<double>(counts.size());
  // Whole division drops a transition without a partner: 5 transitions are 2 flashes.
  f.most_flashes = most / 2;
  f.flashing_share = static_cast<double>(flashing) / all;
  f.over_limit_share = static_cast<double>(over) / all;
  // The field search walks the whole picture, so it is skipped when no point could match and the
  // share stays 0.
  if (over > 0) f.over_limit_field = most_in_a_field(counts, OVER_LIMIT_TRANSITIONS);
  if (flashing > 0) {
    // Raising n can only shrink the set of matching points, so the first n that falls short of a
    // quarter field ends the search.
    for (int n = 1; n <= most / 2 && most_in_a_field(counts, 2 * n) >= FIELD_SHARE; ++n) {
      f.large_area_flashes = n;
    }
  }
  return f;
}

// Each step takes off the picture that leaves the window and adds the one that enters, instead of
// counting a whole second again. With 100 pictures and a window of 71 there are 30 results,
// starting at pictures 0 to 29.
std::vector<Second> FlashMeter::seconds() const {
  std::vector<Second> out;
  std::vector<std::uint16_t> general(points_.size(), 0), red(points_.size(), 0);
  auto take = [](std::vector<std::uint16_t>& counts, const std::vector<std::int32_t>& changes,
                 int by) {
    for (const std::int32_t i : changes) {
      auto& c = counts[static_cast<std::size_t>(i)];
      // A count cannot fall below zero, since a picture's changes are taken off only after they
      // were added.
      c = static_cast<std::uint16_t>(c + by);
    }
    return !changes.empty();
  };
  const auto all = static_cast<std::int64_t>(general_.size());
  const std::int64_t window = std::min<std::int64_t>(window_, all);
  bool changed = true;
  for (std::int64_t f = 0; f < window; ++f) {
    take(general, general_[static_cast<std::size_t>(f)], 1);
    take(red, red_[static_cast<std::size_t>(f)], 1);
  }
  Second last{};
  for (std::int64_t first = 0; first == 0 || first + window <= all; ++first) {
    if (first > 0) {
      const auto gone = static_cast<std::size_t>(first - 1);
      const auto come = static_cast<std::size_t>(first + window - 1);
      changed = false;
      // Four separate statements, not one joined by ||, which would stop at the first true and
      // leave the other counts out of date.
      if (take(general, general_[gone], -1)) changed = true;
      if (take(red, red_[gone], -1)) changed = true;
      if (take(general, general_[come], 1)) changed = true;
      if (take(red, red_[come], 1)) changed = true;
    }
    // When no transition enters or leaves, the last figures still hold and are repeated under the
    // new start.
    if (changed) {
      last.general = figures(general);
      last.red = figures(red);
    }
    last.first_picture = first;
    out.push_back(last);
  }
  return out;
}

}  // namespace veldorin::flashes
