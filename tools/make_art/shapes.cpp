/*
 * Integer geometry behind the painted pictures: shade picking, stepped lines, column tops and
 * scanline crossings. Profile chains line_pixels over its vertices and keeps the topmost pixel in
 * each column. The polygon helpers give fill_polygon its row range and, for each row, a sorted
 * list of crossings to fill between in pairs. Nothing here keeps state between calls.
 */
#include "shapes.h"

#include <algorithm>
#include <cstdlib>

namespace veldorin::art {

namespace {
// Each value 0 to 15 occurs once, so dither_on with amount16 = 4 lights exactly four pixels of
// every 4 x 4 tile.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// The share of a step, in sixteenths, over which a ramp's two neighbouring shades are mixed.
constexpr int kSeamFrom16 = 6, kSeamTo16 = 10;
}  // namespace

int bayer_threshold(int x, int y) {
  return kBayer[y & 3][x & 3];
}

bool dither_on(int amount16, int x, int y) {
  return bayer_threshold(x, y) < amount16;
}

std::uint8_t Ramp::operator[](int level) const {
  return static_cast<std::uint8_t>(first + std::clamp(level, 0, count - 1));
}

std::uint8_t Ramp::pick(int level16, int x, int y) const {
  // Division rounds down even below zero, keeping fraction in 0..15: level16 = -5 gives
  // floor_level -1 and fraction 11. The index operator then clamps levels beyond either end of the
  // ramp.
  const int floor_level = level16 >= 0 ? level16 / 16 : -((15 - level16) / 16);
  const int fraction = level16 - floor_level * 16;
  // Most of a step is flat colour; only a narrow seam where one shade gives way to the next is
  // broken into a checker, the way a hand-set ramp blends two bands without a screen door.
  if (fraction < kSeamFrom16) return (*this)[floor_level];
  if (fraction >= kSeamTo16) return (*this)[floor_level + 1];
  return (*this)[floor_level + ((x + y) & 1)];
}

std::vector<Point> line_pixels(Point a, Point b) {
  if (b.x < a.x) std::swap(a, b);
  const int dx = b.x - a.x;
  const int dy = std::abs(b.y - a.y);
  const int step_y = b.y >= a.y ? 1 : -1;
  std::vector<Point> out;
  if (dx > dy) {
    for (int k = 0; k <= dx; ++k) {
      // Adding three quarters before truncating moves the row on at a quarter pixel: from (0,0) to
      // (4,1) the rows are 0, 1, 1, 1, 1.
      out.push_back({a.x + k, a.y + step_y * ((4 * k * dy + 3 * dx) / (4 * dx))});
    }
  } else if (dy == 0) {
    // Here dx is 0 too, so both ends coincide; the branch below would divide by zero.
    out.push_back(a);
  } else {
    for (int k = 0; k <= dy; ++k) {
      out.push_back({a.x + (4 * k * dx + 3 * dy) / (4 * dy), a.y + step_y * k});
    }
  }
  return out;
}

Profile::Profile(const std::vector<Point>& vertices) {
  std::vector<Point> all;
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
    auto part = line_pixels(vertices[i], vertices[i + 1]);
    all.insert(all.end(), part.begin(), part.end());
  }
  if (vertices.size() == 1) all.push_back(vertices[0]);
  if (all.empty()) return;
  x_min_ = all[0].x;
  x_max_ = all[0].x;
  for (const Point& p : all) {
    x_min_ = std::min(x_min_, p.x);
    x_max_ = std::max(x_max_, p.x);
  }
  y_.assign(static_cast<std::size_t>(x_max_ - x_min_ + 1), kNone);
  for (const Point& p : all) {
    int& slot = y_[p.x - x_min_];
    if (slot == kNone || p.y < slot) slot = p.y;
  }
}

namespace detail {

std::pair<int, int> polygon_rows(const std::vector<Point>& vertices) {
  int top = vertices.empty() ? 0 : vertices[0].y;
  int bottom = top;
  for (const Point& p : vertices) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  return {top, bottom};
}

std::vector<std::int64_t> polygon_crossings(const std::vector<Point>& vertices, int y) {
  std::vector<std::int64_t> xs;
  // Doubled coordinates make vertices even and row centres odd, so no vertex lies on the scanline,
  // horizontal edges drop out and crossings come in even numbers.
  const std::int64_t cy = 2 * static_cast<std::int64_t>(y) + 1;
  const std::size_t n = vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& p = vertices[i];
    const Point& q = vertices[(i + 1) % n];
    const std::int64_t y0 = 2 * static_cast<std::int64_t>(p.y),
                       y1 = 2 * static_cast<std::int64_t>(q.y);
    if ((y0 <= cy) == (y1 <= cy)) continue;
    const std::int64_t x0 = 2 * static_cast<std::int64_t>(p.x),
                       x1 = 2 * static_cast<std::int64_t>(q.x);
    // Doubled x of the crossing, rounded toward minus infinity.
    const std::int64_t num = x0 * (y1 - y0) + (cy - y0) * (x1 - x0);
    const std::int64_t den = y1 - y0;
    std::int64_t xq = num / den;
    // C++ division truncates toward zero, so an inexact negative quotient needs one less: -2 / 6
    // becomes -1.
    if ((num % den != 0) && ((num < 0) != (den < 0))) --xq;
    xs.push_back(xq);
  }
  std::sort(xs.begin(), xs.end());
  return xs;
}

}  // namespace detail

}  // namespace veldorin::art
