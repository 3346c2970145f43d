// Drawing helpers for the artwork: ordered dithering, straight lines stepped the way the show
// steps its light strings (so painted edges and strings meet pixel for pixel), roof profiles
// and filled polygons. All integer arithmetic.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "canvas.h"

namespace veldorin::art {

struct Point {
  int x = 0;
  int y = 0;
};

// A run of colour indexes that shade one material from dark to light.
struct Ramp {
  std::uint8_t first = 0;
  int count = 1;
  std::uint8_t operator[](int level) const;
  std::uint8_t last() const { return static_cast<std::uint8_t>(first + count - 1); }
  // level16 is a shade in sixteenths of a step: flat bands of the ramp's colours, with a one-in-
  // two checker only in the narrow seam between two bands.
  std::uint8_t pick(int level16, int x, int y) const;
};

// The threshold 0..15 of the 4 x 4 ordered-dither matrix at a pixel.
int bayer_threshold(int x, int y);
// True on a share of pixels that grows evenly with amount16 (0 none, 16 all).
bool dither_on(int amount16, int x, int y);

// The pixels of the straight line from a to b in the order the show's line stepping visits
// them: from the end with the smaller x (the first point when both x agree), moving to the
// next row or column once the exact line lies a quarter of a pixel beyond the current one.
std::vector<Point> line_pixels(Point a, Point b);

// The topmost y of a polyline in each column, built from line_pixels; columns the polyline
// does not reach hold no value.
class Profile {
 public:
  explicit Profile(const std::vector<Point>& vertices);
  int x_min() const { return x_min_; }
  int x_max() const { return x_max_; }
  bool covers(int x) const { return x >= x_min_ && x <= x_max_ && y_[x - x_min_] != kNone; }
  int y(int x) const { return y_[x - x_min_]; }

 private:
  static constexpr int kNone = -100000;
  int x_min_ = 0, x_max_ = -1;
  std::vector<int> y_;
};

// Calls paint(x, y) for every pixel whose centre lies inside the polygon; vertices are pixel
// corners, so the square (10,10) (13,10) (13,12) (10,12) covers columns 10..12 of rows 10..11.
template <typename Paint>
void fill_polygon(const std::vector<Point>& vertices, Paint paint);

// Calls paint(x, y) for the pixels of a filled ellipse centred on pixel (cx, cy).
template <typename Paint>
void fill_ellipse(int cx, int cy, int rx, int ry, Paint paint);

// --- templates ---

namespace detail {
// Crossings of the horizontal through the centres of row y with the polygon's edges, as
// doubled x coordinates, sorted.
std::vector<std::int64_t> polygon_crossings(const std::vector<Point>& vertices, int y);
std::pair<int, int> polygon_rows(const std::vector<Point>& vertices);
inline std::int64_t ceil_half(std::int64_t v) {
  return v >= 0 ? (v + 1) / 2 : -((-v) / 2);
}
}  // namespace detail

template <typename Paint>
void fill_polygon(const std::vector<Point>& vertices, Paint paint) {
  auto [top, bottom] = detail::polygon_rows(vertices);
  for (int y = top; y < bottom; ++y) {
    auto xs = detail::polygon_crossings(vertices, y);
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Pixel centre 2x + 1 must lie in [xs[i], xs[i + 1]).
      const std::int64_t first = detail::ceil_half(xs[i] - 1);
      for (std::int64_t x = first; 2 * x + 1 < xs[i + 1]; ++x) paint(static_cast<int>(x), y);
    }
  }
}

template <typename Paint>
void fill_ellipse(int cx, int cy, int rx, int ry, Paint paint) {
  const std::int64_t rx2 = static_cast<std::int64_t>(rx) * rx,
                     ry2 = static_cast<std::int64_t>(ry) * ry;
  // A slightly enlarged radius keeps the outline round at small sizes.
  const std::int64_t limit = rx2 * ry2 + (rx2 * ry2) / (2 * (rx > ry ? rx : ry) + 1);
  for (int dy = -ry; dy <= ry; ++dy) {
    for (int dx = -rx; dx <= rx; ++dx) {
      if (dx * dx * ry2 + dy * dy * rx2 <= limit) paint(cx + dx, cy + dy);
    }
  }
}

}  // namespace veldorin::art
