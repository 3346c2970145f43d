#include "landscape_picture.h"

#include <algorithm>
#include <cstdlib>

#include "colour_map.h"
#include "night_sky.h"
#include "paint_kit.h"
#include "scene_layout.h"
#include "seeded_random.h"
#include "shapes.h"

namespace veldorin::art {

namespace {

// The snow field's top, continuing the village's hill at the left edge.
int field_top(int x) {
  const int rise = smooth_noise(x, 71, 51);
  return 116 + (rise * 6) / 256 - 3 + (x < 20 ? (20 - x) / 10 : 0);
}

// The frozen lake in the middle of the valley.
bool in_lake(int x, int y) {
  const int cx = 178, cy = 121;
  const int dx = (x - cx) * 16 / 70, dy = (y - cy) * 16 / 6;
  return dx * dx + dy * dy < 256;
}

void paint_near_forest(Canvas& c, SeededRandom& random) {
  for (int x = c.left(); x <= c.right(); ++x) {
    const int top = near_hill_top(x);
    for (int y = top; y <= c.bottom(); ++y) {
      const int level16 = std::max(8, 40 - (y - top) * 3);
      c.set(x, y, ink::kNearHills.pick(level16, x, y));
    }
  }
  // Dark firs along the hill crest, pointed tops against the sky.
  for (int x = c.left(); x <= c.right(); x += 2 + random.below(3)) {
    const int base = near_hill_top(x) + 3;
    const int height = 3 + random.below(6);
    for (int y = base - height; y <= base; ++y) {
      const int half = (y - (base - height)) / 3;
      for (int dx = -half; dx <= half; ++dx) {
        c.set(x + dx, y, ink::kNearHills[dx > 0 ? 1 : 0]);
      }
    }
  }
}

void paint_field(Canvas& c) {
  for (int x = c.left(); x <= c.right(); ++x) {
    const int top = field_top(x);
    const int drift = smooth_noise(x, 33, 52) - 128;
    for (int y = top; y <= c.bottom(); ++y) {
      const int depth = y - top;
      int level16 = depth == 0 ? 13 * 16 : 11 * 16 + std::min(depth, 14) * 5 + drift / 8;
      if (y > c.bottom() - 6) level16 -= (y - (c.bottom() - 6)) * 6;
      c.set(x, y, ink::kSnow.pick(level16, x, y));
    }
  }
}

void paint_lake(Canvas& c) {
  for (int y = 113; y <= 130; ++y) {
    for (int x = 100; x <= 260; ++x) {
      if (!in_lake(x, y) || y < field_top(x)) continue;
      // Ice mirrors the bright sky near the horizon, darker toward the shore.
      int level16 = 4 * 16 - (y - 116) * 5 + ((x * 7 + y * 3) % 11 == 0 ? 16 : 0);
      c.set(x, y, ink::kIce.pick(std::clamp(level16, 0, 5 * 16), x, y));
    }
  }
}

void paint_cottage(Canvas& c, int x0, int base) {
  // A small cottage far away with one lit window and its smoke.
  for (int y = base - 7; y <= base; ++y)
    for (int x = x0; x <= x0 + 12; ++x) c.set(x, y, ink::kRedWall[x > x0 + 9 ? 2 : 1]);
  fill_polygon({{x0 - 2, base - 7}, {x0 + 6, base - 13}, {x0 + 15, base - 7}},
               [&](int x, int y) { c.set(x, y, ink::kSnow[x > x0 + 6 ? 13 : 10]); });
  c.set(x0 + 3, base - 4, ink::kWindowDusk[3]);
  c.set(x0 + 4, base - 4, ink::kWindowDusk[2]);
  c.set(x0 + 3, base - 3, ink::kWindowDusk[2]);
  c.set(x0 + 4, base - 3, ink::kWindowDusk[1]);
  c.set(x0 + 8, base - 4, ink::kWindowDusk[2]);
  c.set(x0 + 8, base - 3, ink::kWindowDusk[1]);
}

void paint_big_fir(Canvas& c, int cx, int top, int bottom, SeededRandom& random) {
  const int height = bottom - top;
  for (int y = top; y <= bottom; ++y) {
    const int row = y - top;
    const int tier_rows = height / 4 + 1;
    const int within = row % tier_rows;
    const int half = row * 2 / 7 + within / 3;
    for (int x = cx - half; x <= cx + half; ++x) {
      const int side = (x - cx) * 16 / (half + 1);
      int level16 = 2 * 16 - side + random.between(-8, 8);  // moon to the left here
      if (within == tier_rows - 3 && random.below(3) != 0) {
        c.set(x, y, ink::kSnow[x < cx ? 13 : 10]);
        continue;
      }
      c.set(x, y, ink::kFir.pick(std::clamp(level16, 0, 6 * 16), x, y));
    }
  }
  for (int y = bottom + 1; y <= bottom + 3; ++y) c.set(cx, y, ink::kWood[1]);
}

}  // namespace

Canvas draw_landscape() {
  Canvas c(0, kFirstPictureTop, kFirstPictureWidth, kFirstPictureRows, ink::kSky[0]);
  SeededRandom random(0xBEEFu);
  paint_sky(c, kLandscapeOffset, -100, 0, 0);
  paint_far_hills(c, kLandscapeOffset);
  paint_near_forest(c, random);
  paint_field(c);
  paint_lake(c);
  paint_cottage(c, 60, 113);
  paint_big_fir(c, 290, 92, 124, random);
  paint_big_fir(c, 306, 100, 128, random);
  paint_big_fir(c, 20, 104, 126, random);
  return c;
}

}  // namespace veldorin::art
