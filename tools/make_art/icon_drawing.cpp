#include "icon_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "icon_colours.h"

namespace veldorin::art {
namespace {

// Each pixel of the large sizes is the mean of this many by this many samples, for smooth edges;
// up to 48 pixels each pixel takes the one colour at its centre, so that the edges stay sharp,
// as the pixel-drawn sizes have them, rather than blurring into the sky.
constexpr int kSamples = 6;
constexpr int kSharpUpToPx = 48;

// Shapes in the unit square, (0, 0) top left, laid out as on the 32-pixel drawing.
constexpr double kCornerRadius = 0.09;
constexpr double kSnowLine = 0.76;
constexpr double kSnowShadowLine = 0.94;
struct Tier {
  double apex_y, base_y, half_width;
};
// Drawn lowest first, so that each tier's base lies over the one below it.
constexpr std::array<Tier, 3> kTiers = {
    {{0.40, 0.76, 0.39}, {0.27, 0.55, 0.29}, {0.14, 0.36, 0.20}}};
struct Bulb {
  double x, y;
  IconColour colour;
};
// Where the 32-pixel drawing has its bulbs (pixel centres), and a few more along the tiers' hems.
constexpr std::array<Bulb, 21> kBulbs = {{
    {14.5 / 32, 8.5 / 32, ICON_BULB_RED},
    {17.5 / 32, 9.5 / 32, ICON_BULB_YELLOW},
    {13.5 / 32, 10.5 / 32, ICON_BULB_BLUE},
    {11.5 / 32, 13.5 / 32, ICON_BULB_YELLOW},
    {14.5 / 32, 14.5 / 32, ICON_BULB_RED},
    {17.5 / 32, 15.5 / 32, ICON_BULB_BLUE},
    {20.5 / 32, 16.5 / 32, ICON_BULB_YELLOW},
    {19.5 / 32, 13.5 / 32, ICON_BULB_RED},
    {9.5 / 32, 16.5 / 32, ICON_BULB_RED},
    {9.5 / 32, 19.5 / 32, ICON_BULB_BLUE},
    {12.5 / 32, 20.5 / 32, ICON_BULB_YELLOW},
    {15.5 / 32, 21.5 / 32, ICON_BULB_RED},
    {18.5 / 32, 22.5 / 32, ICON_BULB_YELLOW},
    {21.5 / 32, 23.5 / 32, ICON_BULB_BLUE},
    {24.5 / 32, 22.5 / 32, ICON_BULB_RED},
    {20.5 / 32, 19.5 / 32, ICON_BULB_YELLOW},
    {7.5 / 32, 23.5 / 32, ICON_BULB_YELLOW},
    {26.5 / 32, 20.5 / 32, ICON_BULB_YELLOW},
    {0.5 - 0.16, 0.345, ICON_BULB_BLUE},
    {0.5 + 0.16, 0.345, ICON_BULB_RED},
    {0.5, 0.53, ICON_BULB_BLUE},
}};
constexpr double kBulbRadius = 0.026;
constexpr double kBulbGlowRadius = 0.052;
constexpr std::array<std::array<double, 2>, 5> kSkyStars = {{{4.5 / 32, 3.5 / 32},
                                                             {26.5 / 32, 7.5 / 32},
                                                             {23.5 / 32, 2.5 / 32},
                                                             {5.5 / 32, 10.5 / 32},
                                                             {29.5 / 32, 5.5 / 32}}};
constexpr double kStarX = 0.5, kStarY = 0.09, kStarOuter = 0.085, kStarInner = 0.036;
constexpr double kTrunkLeft = 0.44, kTrunkRight = 0.56, kTrunkTop = 0.72, kTrunkBottom = 0.82;

struct Colour {
  double r, g, b;
};

Colour of(const IconColour& c) {
  return {static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b)};
}

Colour mix(const Colour& under, const Colour& over, double share) {
  return {under.r + (over.r - under.r) * share, under.g + (over.g - under.g) * share,
          under.b + (over.b - under.b) * share};
}

bool inside_tile(double x, double y) {
  const double cx = std::clamp(x, kCornerRadius, 1.0 - kCornerRadius);
  const double cy = std::clamp(y, kCornerRadius, 1.0 - kCornerRadius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kCornerRadius * kCornerRadius;
}

bool inside_tier(const Tier& t, double x, double y) {
  if (y < t.apex_y || y > t.base_y) return false;
  return std::abs(x - 0.5) <= t.half_width * (y - t.apex_y) / (t.base_y - t.apex_y);
}

bool on_tier(double x, double y) {
  return std::any_of(kTiers.begin(), kTiers.end(),
                     [&](const Tier& t) { return inside_tier(t, x, y); });
}

// The five-pointed star, one point up: inside when the ray to the sample's angle from the
// centre reaches past it before the star's outline does.
bool inside_star(double x, double y) {
  const double dx = x - kStarX, dy = kStarY - y;
  const double distance = std::hypot(dx, dy);
  if (distance > kStarOuter) return false;
  const double step = std::numbers::pi / 5;  // from a point to the notch beside it
  double angle = std::atan2(dx, dy);         // 0 straight up
  angle = std::fmod(std::abs(angle), 2 * step);
  const double t = angle > step ? 2 * step - angle : angle;
  // Along the edge from the point (t = 0, kStarOuter) to the notch (t = step, kStarInner).
  const double px = kStarOuter, nx = kStarInner * std::cos(step), ny = kStarInner * std::sin(step);
  const double ray_x = std::cos(t), ray_y = std::sin(t);
  // Where the ray from the centre meets the edge line point -> notch.
  const double ex = nx - px, ey = ny;
  const double reach = (px * ey) / (ray_x * ey - ray_y * ex);
  return distance <= reach;
}

double snow_line(double x) {
  // A low hill: the snow stands highest under the tree.
  const double radius = 1.44, centre_y = kSnowLine + radius;
  return centre_y - std::sqrt(radius * radius - (x - 0.5) * (x - 0.5));
}

// The colour at one sample, and whether the tile covers it.
bool sample(double x, double y, double pixel, Colour& out) {
  if (!inside_tile(x, y)) return false;
  const double depth = std::clamp(y / kSnowLine, 0.0, 1.0);
  Colour c = mix(of(ICON_SKY_TOP), of(ICON_SKY_LOW), depth);
  const double star_radius = std::max(0.012, 0.6 * pixel);
  for (const auto& s : kSkyStars) {
    if (std::hypot(x - s[0], y - s[1]) <= star_radius) c = of(ICON_SKY_STAR);
  }
  // The star's glow, fading outward.
  const double glow = std::hypot(x - kStarX, y - kStarY) / (kStarOuter * 1.6);
  if (glow < 1.0) c = mix(c, of(ICON_STAR), 0.35 * (1.0 - glow));
  if (y >= snow_line(x)) c = of(y >= kSnowShadowLine ? ICON_SNOW_SHADOW : ICON_SNOW);
  if (x >= kTrunkLeft && x <= kTrunkRight && y >= kTrunkTop && y <= kTrunkBottom) {
    c = of(ICON_TRUNK);
  }
  bool on_tree = false;
  for (const Tier& t : kTiers) {
    if (inside_tier(t, x, y)) {
      c = of(x < 0.5 ? ICON_TREE_LIT : ICON_TREE_SHADE);
      on_tree = true;
    }
  }
  for (const Bulb& b : kBulbs) {
    if (!on_tier(b.x, b.y)) continue;  // a bulb hangs on the tree, never in the sky
    const double d = std::hypot(x - b.x, y - b.y);
    if (d <= kBulbRadius) {
      c = of(b.colour);
    } else if (on_tree && d <= kBulbGlowRadius) {
      c = mix(c, of(b.colour), 0.45 * (kBulbGlowRadius - d) / (kBulbGlowRadius - kBulbRadius));
    }
  }
  if (inside_star(x, y)) c = of(ICON_STAR);
  out = c;
  return true;
}

std::uint8_t byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

std::vector<std::uint8_t> drawn_icon(int size) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(size) * size * 4);
  const double pixel = 1.0 / size;
  const int samples = size <= kSharpUpToPx ? 1 : kSamples;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0;
      int covered = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          const double x = (px + (sx + 0.5) / samples) * pixel;
          const double y = (py + (sy + 0.5) / samples) * pixel;
          Colour c{};
          if (!sample(x, y, pixel, c)) continue;
          r += c.r;
          g += c.g;
          b += c.b;
          ++covered;
        }
      }
      // Colours are the mean over the covered samples (not premultiplied), alpha the coverage.
      const double n = covered > 0 ? covered : 1;
      rgba.insert(rgba.end(), {byte(r / n), byte(g / n), byte(b / n),
                               byte(255.0 * covered / (samples * samples))});
    }
  }
  return rgba;
}

}  // namespace veldorin::art
