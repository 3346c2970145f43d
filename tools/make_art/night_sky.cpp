#include "night_sky.h"

#include <algorithm>

#include "colour_map.h"
#include "scene_layout.h"
#include "seeded_random.h"

namespace veldorin::art {

namespace {
std::uint32_t hash(std::int64_t k, std::uint32_t seed) {
  SeededRandom r(static_cast<std::uint64_t>(k) * 0x2545F4914F6CDD1Dull + seed);
  return static_cast<std::uint32_t>(r.next() >> 32);
}
int floor_div(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
}  // namespace

int smooth_noise(int panorama_x, int period, std::uint32_t seed) {
  const int k = floor_div(panorama_x, period);
  const int a = static_cast<int>(hash(k, seed) & 255);
  const int b = static_cast<int>(hash(k + 1, seed) & 255);
  const int t = (panorama_x - k * period) * 256 / period;  // 0..255
  const int s = t * t * (768 - 2 * t) / 65536;             // smoothstep, 0..255
  return a + (b - a) * s / 256;
}

int sky_level16(int y) {
  // Deep overhead and brightening ever faster toward the horizon, so the low band of the sky
  // that shows between and behind the mountains holds its brightest shades.
  const int t = std::clamp((y - kBandTop) * 256 / 50, 0, 256);
  return t * t / 256 * (ink::kSky.count - 1) * 16 / 256;
}

void paint_sky(Canvas& canvas, int offset, int avoid_x, int avoid_y, int avoid_radius) {
  for (int y = canvas.top(); y <= canvas.bottom(); ++y) {
    const int level = sky_level16(y);
    for (int x = canvas.left(); x <= canvas.right(); ++x) {
      canvas.set(x, y, ink::kSky.pick(level, x, y));
    }
  }
  // Stars: the seed depends on the picture's place in the panorama.
  SeededRandom random(0x5EEDu + static_cast<std::uint64_t>(offset + 1000) * 7919u);
  const int count = canvas.width() * 3 / 10;
  for (int i = 0; i < count; ++i) {
    const int x = canvas.left() + random.below(canvas.width());
    // More stars high up, fewer toward the bright horizon.
    const int r1 = random.below(44), r2 = random.below(44);
    const int y = kBandTop + std::min(r1, r2);
    const int kind = random.below(100);
    const int dx = x - avoid_x, dy = y - avoid_y;
    if (dx * dx + dy * dy < avoid_radius * avoid_radius) continue;
    if (y < canvas.top()) continue;
    if (kind < 14) {
      canvas.set(x, y, ink::kStarBright[0]);
      if (kind < 4) {
        canvas.set(x - 1, y, ink::kStarBright[1]);
        canvas.set(x + 1, y, ink::kStarBright[1]);
        canvas.set(x, y - 1, ink::kStarBright[1]);
        canvas.set(x, y + 1, ink::kStarBright[1]);
      }
    } else if (y < kBandTop + 24) {
      if (kind < 50) {
        canvas.set(x, y, ink::kStarMid[0]);
        if (kind < 18) canvas.set(x + 1, y, ink::kStarMid[1]);
      } else {
        canvas.set(x, y, ink::kStarFaint[0]);
      }
    }
  }
}

int near_hill_top(int panorama_x) {
  const int broad = smooth_noise(panorama_x, 131, 21);
  const int fine = smooth_noise(panorama_x, 37, 22);
  return 108 + (broad * 10 + fine * 4) / 256 - 6;
}

int forest_top(int panorama_x) {
  return near_hill_top(panorama_x) + 2;
}

void paint_forest(Canvas& c, int offset) {
  for (int x = c.left(); x <= c.right(); ++x) {
    const int top = forest_top(x + offset);
    for (int y = top; y <= c.bottom(); ++y) {
      const int level16 = std::max(0, 20 - (y - top) * 2) + ((x + y) % 3 == 0 ? 6 : 0);
      c.set(x, y, ink::kNearHills.pick(level16, x, y));
    }
  }
  // Two rows of firs crowd the hills: the back row smaller and hazier, the front row dark
  // with snow on its left, moonlit side. Each panorama column decides its own tree, so the
  // forest runs on unbroken from one picture into the other.
  for (int row = 0; row < 2; ++row) {
    for (int x = c.left() - 8; x <= c.right() + 8; ++x) {
      const int px = x + offset;
      const std::uint32_t h = hash(px, 90 + row);
      if (h % (row == 0 ? 3u : 4u) != 0) continue;
      const int base = forest_top(px) + 3 + row * 3;
      const int height = (row == 0 ? 4 : 6) + static_cast<int>((h >> 8) % (row == 0 ? 5u : 8u));
      for (int y = base - height; y <= base; ++y) {
        const int from_top = y - (base - height);
        const int half = from_top * 2 / 5 + (from_top % 3 == 2 ? 1 : 0);
        for (int dx = -half; dx <= half; ++dx) {
          int level = row == 0 ? 2 : (dx < 0 ? 1 : 0);
          if (row == 1 && dx == -half && half > 0 && from_top % 3 == 2)
            level = 5;
          else if (row == 1 && dx < 0 && from_top % 3 == 1 && ((h >> (y & 15)) & 3) == 0)
            level = 3;
          c.set(x + dx, y, ink::kNearHills[level]);
        }
      }
    }
  }
}

int field_top(int panorama_x) {
  const int rise = smooth_noise(panorama_x, 61, 51);
  return 114 + (rise * 5) / 256 - 2;
}

namespace {
// The height of the rolling snow; its slopes catch the light.
int swell(int panorama_x, int y) {
  return smooth_noise(panorama_x, 57, 53) * 3 + smooth_noise(panorama_x + y * 2, 23, 54) +
         (y - 112) * 8;
}
}  // namespace

int field_level16(int panorama_x, int y, int top) {
  const int depth = y - top;
  // Slopes facing the moon are lit, the others in shade.
  const int slope = swell(panorama_x - 2, y) - swell(panorama_x + 2, y);
  int level16 = 11 * 16 + 8 + std::clamp(slope / 6, -40, 40) + std::min(depth, 10) * 2;
  if (depth == 0) level16 = 13 * 16;
  if (y > kBandBottom - 6) level16 -= (y - (kBandBottom - 6)) * 7;
  // Now and then a crystal on a lit slope glints in the moonlight.
  if (level16 >= 12 * 16 && depth > 1 && hash(panorama_x * 131 + y, 97) % 131 == 0) return 15 * 16;
  return std::clamp(level16, 0, 15 * 16);
}

void paint_field(Canvas& c, int offset) {
  for (int x = c.left(); x <= c.right(); ++x) {
    for (int y = field_top(x + offset); y <= c.bottom(); ++y) {
      c.set(x, y, ink::kSnow.pick(field_level16(x + offset, y, field_top(x + offset)), x, y));
    }
  }
}

void paint_snow_drift(Canvas& c, int offset) {
  for (int x = c.left(); x <= c.right(); ++x) {
    const int px = x + offset;
    // The drift rises out of the village's gardens over its last columns and runs on through
    // the valley, so the two pictures meet on one bank of snow.
    const int rise16 = std::clamp((px + 60) * 16 / 50, 0, 16);
    if (rise16 == 0) continue;
    const int face_rows = (5 * rise16 + 8) / 16;
    const int crest =
        140 + (smooth_noise(px, 83, 88) - 128) / 14 + (px > 160 ? (px - 160) / 40 : 0);
    for (int y = crest - 1; y <= crest + face_rows; ++y) {
      const std::uint8_t here = c.at(x, y);
      if (here < ink::kSnow[0] || here > ink::kSnow[15]) continue;
      const int level = here - ink::kSnow[0];
      const int rel = y - crest;
      const int shaded =
          rel < 0 ? std::min(level + 2, 15) : std::max(level - (face_rows - rel) * 2 / 3 - 1, 5);
      // The shaded face ends in one row of checker where it meets the plain snow.
      if (rel == face_rows && ((x + y) & 1) == 0) continue;
      c.set(x, y, ink::kSnow[shaded]);
    }
  }
}

}  // namespace veldorin::art
