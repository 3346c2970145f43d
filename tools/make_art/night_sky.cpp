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
  // A little more than linear: the zenith stays deep and the sky brightens toward the hills.
  const int t = std::clamp((y - kBandTop) * 256 / 66, 0, 256);
  const int linear = t * 240 / 256;
  const int curved = t * t / 256 * 240 / 256;
  return std::clamp((linear + 2 * curved) / 3, 0, 240);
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

int far_hill_top(int panorama_x) {
  const int broad = smooth_noise(panorama_x, 97, 11);
  const int fine = smooth_noise(panorama_x, 23, 12);
  return 100 + (broad * 9 + fine * 3) / 256 - 6;
}

int near_hill_top(int panorama_x) {
  const int broad = smooth_noise(panorama_x, 131, 21);
  const int fine = smooth_noise(panorama_x, 37, 22);
  return 108 + (broad * 10 + fine * 4) / 256 - 6;
}

void paint_far_hills(Canvas& canvas, int offset) {
  for (int x = canvas.left(); x <= canvas.right(); ++x) {
    const int top = far_hill_top(x + offset);
    for (int y = top; y <= canvas.bottom(); ++y) {
      // The crest catches the last light; the slopes below fade into haze.
      const int depth = y - top;
      int level = depth == 0 ? 5 * 16 : std::max(16, 64 - depth * 6);
      level += (smooth_noise(x + offset, 9, 31) - 128) / 16;
      canvas.set(x, y, ink::kFarHills.pick(level, x, y));
    }
  }
}

}  // namespace veldorin::art
