#include "landscape_picture.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "colour_map.h"
#include "night_sky.h"
#include "paint_kit.h"
#include "scene_layout.h"
#include "shapes.h"

namespace veldorin::art {

namespace {

// The moon stands off to the left of this picture (above the village), so slopes that face
// left catch its light.

// The lake in the valley, its ice polished clear: it mirrors the far shore, the forest, the
// mountains and the sky over them, upside down below its far bank.
constexpr int kLakeX = 214, kLakeShore = 114, kLakeHalfWidth = 68, kLakeDepth = 13;

int lake_half_width(int y) {
  const int t = y - kLakeShore;  // 0 .. depth
  if (t < 0 || t > kLakeDepth) return -1;
  // Widest along the far shore, narrowing toward us: a shallow bowl seen from above.
  return kLakeHalfWidth - t * t * kLakeHalfWidth / (kLakeDepth * kLakeDepth + 30) - t;
}

// What the ice shows of a colour: the same material a little deeper, since the ice gives back
// less light than it receives.
std::uint8_t mirrored(std::uint8_t colour) {
  const Ramp deepen[] = {ink::kSky, ink::kSnow, ink::kFir, ink::kNearHills, ink::kWood};
  for (const Ramp& r : deepen) {
    if (colour >= r.first && colour <= r.last()) return r[colour - r.first - 2];
  }
  return colour;
}

void paint_lake(Canvas& c) {
  const Canvas above = c;
  for (int y = kLakeShore; y <= kLakeShore + kLakeDepth; ++y) {
    const int half = lake_half_width(y);
    const int wobble = (smooth_noise(y * 37, 11, 81) - 128) / 48;
    const int left = kLakeX - half + wobble, right = kLakeX + half + wobble;
    for (int x = left; x <= right; ++x) {
      const bool bank =
          y == kLakeShore || x <= left + 1 || x >= right - 1 || y == kLakeShore + kLakeDepth;
      if (bank) {
        // The far bank lit from the moon's side, the near bank and the ends in the snow's shade.
        c.set(x, y, ink::kSnow[y == kLakeShore ? 13 : (x < kLakeX ? 11 : 8)]);
        continue;
      }
      // The mirror line is the far bank. Just below it the ice gives back the far shore row for
      // row; nearer to us it looks ever more steeply up, so the mountains and then the sky over
      // them stand upside down in its near part.
      const int d = y - kLakeShore;
      const int source_y = kLakeShore - 1 - d - d * d / 6;
      // Now and then a ripple frozen into the ice shifts the picture in it by a column.
      const int shift = d % 4 == 3 ? 1 : 0;
      std::uint8_t seen = mirrored(above.at(x + shift, source_y));
      // Long polished streaks lie along the ice, a few to a row, longer toward us.
      const int streak = (x * 5 + d * 23) % 41;
      if (d % 3 == 1 && streak < 2 + d / 3) seen = ink::kIce[4];
      c.set(x, y, seen);
    }
  }
}

// Runner tracks of a sleigh, coming from the village on the left and curving to the farm.
void paint_sleigh_tracks(Canvas& c) {
  for (int x = 0; x <= 72; ++x) {
    // A gentle curve from the lower left up to the farm's gate.
    const int t = 72 - x;
    const int y = 119 + t * t / 190 + t / 8;
    const int gauge = 2 + t / 22;
    for (int runner = 0; runner < 2; ++runner) {
      const int ry = y + runner * gauge;
      const std::uint8_t here = c.at(x, ry);
      if (here < ink::kSnow[0] || here > ink::kSnow[15]) continue;
      c.set(x, ry, ink::kSnow[8]);
      c.set(x, ry + 1, ink::kSnow[14]);
    }
    // The horse's hooves between the runners.
    if ((x * 5) % 7 < 2 && gauge > 2) c.set(x, y + gauge / 2 + 1, ink::kSnow[9]);
  }
}

void paint_farm(Canvas& c) {
  // A farmhouse with a lit window, and a barn beside it.
  const int base = 117;
  for (int y = base - 8; y <= base; ++y)
    for (int x = 58; x <= 72; ++x) c.set(x, y, ink::kRedWall[x > 69 ? 3 : 2]);
  fill_polygon({{55, base - 8}, {65, base - 15}, {76, base - 8}}, [&](int x, int y) {
    c.set(x, y, ink::kSnow.pick(x < 65 ? 13 * 16 : 10 * 16, x, y));
  });
  for (int x = 56; x <= 75; ++x) c.set(x, base - 8, ink::kWood[1]);
  for (int y = base - 5; y <= base - 3; ++y) {
    c.set(61, y, ink::kWindowDusk[y == base - 5 ? 1 : 2]);
    c.set(62, y, ink::kWindowDusk[y == base - 4 ? 3 : 2]);
    c.set(67, y, ink::kWindowDusk[1]);
    c.set(68, y, ink::kWindowDusk[2]);
  }
  for (int y = base - 3; y <= base; ++y)
    for (int x = 70; x <= 71; ++x) c.set(x, y, ink::kWood[1]);
  // Chimney and smoke.
  for (int y = base - 16; y <= base - 12; ++y) c.set(69, y, ink::kBrick[1]);
  c.set(69, base - 17, ink::kSnow[13]);
  for (int i = 0; i < 5; ++i) {
    fill_ellipse(70 + i + i * i / 3, base - 19 - i * 3, 1 + i / 2, 1 + i / 3, [&](int x, int y) {
      const std::uint8_t here = c.at(x, y);
      const bool over_sky = here >= ink::kSky[0] && here <= ink::kSky.last();
      const bool over_hills = here >= ink::kFarHills[0] && here <= ink::kNearHills[5];
      if ((over_sky || over_hills) && dither_on(12 - i * 2, x, y))
        c.set(x, y, ink::kSmoke[i < 2 ? 2 : 1]);
    });
  }
  // The barn: dark boards, a snowy roof with a long lit slope.
  for (int y = base - 10; y <= base; ++y)
    for (int x = 78; x <= 96; ++x) c.set(x, y, ink::kWood[(x - 78) % 3 == 0 ? 0 : 1]);
  fill_polygon({{75, base - 10}, {87, base - 19}, {99, base - 10}}, [&](int x, int y) {
    c.set(x, y, ink::kSnow.pick(x < 87 ? 13 * 16 : 9 * 16 + 8, x, y));
  });
  for (int y = base - 6; y <= base; ++y)
    for (int x = 84; x <= 90; ++x) c.set(x, y, ink::kWood[(x + y) % 4 == 0 ? 2 : 0]);
}

void paint_fence(Canvas& c, Point from, Point to, int post_gap) {
  const auto rail = line_pixels(from, to);
  for (std::size_t i = 0; i < rail.size(); ++i) {
    const Point& p = rail[i];
    c.set(p.x, p.y, ink::kWood[1]);
    c.set(p.x, p.y - 2, ink::kWood[2]);
    c.set(p.x, p.y - 3, ink::kSnow[13]);
    if (i % post_gap == 0) {
      for (int y = p.y - 4; y <= p.y + 1; ++y) c.set(p.x, y, ink::kWood[y == p.y - 4 ? 3 : 1]);
      c.set(p.x, p.y - 5, ink::kSnow[14]);
    }
  }
}

void paint_fir(Canvas& c, int cx, int top, int bottom) {
  const int height = bottom - top;
  const int tiers = 4 + height / 12;
  const int tier_rows = height / tiers + 2;
  for (int tier = tiers - 1; tier >= 0; --tier) {
    const int t_top = top + tier * (height - tier_rows) / (tiers - 1);
    const int t_bottom = t_top + tier_rows;
    for (int y = t_top; y <= t_bottom; ++y) {
      const int half = (y - top) * 2 / 7 + (y - t_top) / 3;
      for (int x = cx - half; x <= cx + half; ++x) {
        const int side = (cx - x) * 16 / (half + 1);  // lit on the left here
        int level16 = 16 + (y - t_top) * 16 / tier_rows + side;
        const int from_bottom = t_bottom - y;
        if (from_bottom == 0) level16 = 4;
        // Snow lies along each tier's lower edge in clumps of a few pixels, broken where the
        // needles poke through; the clumps lie thicker toward the moon.
        const int clump = smooth_noise(x * 2 + tier * 29 + cx * 7, 5, 61);
        const bool snowy = from_bottom == 1 ? clump > 70 : clump > 150 + side * 3;
        if (from_bottom >= 1 && from_bottom <= 2 && snowy && std::abs(x - cx) < half) {
          c.set(x, y, ink::kSnow[8 + (side + 16) / 6 + (from_bottom == 1 ? 1 : 0)]);
          continue;
        }
        if (std::abs(x - cx) == half && (x + 2 * y) % 3 == 0) continue;  // ragged needles
        c.set(x, y, ink::kFir.pick(std::clamp(level16, 0, 6 * 16), x, y));
      }
    }
  }
  for (int y = bottom + 1; y <= bottom + 3; ++y) {
    c.set(cx, y, ink::kWood[1]);
    c.set(cx + 1, y, ink::kWood[0]);
  }
}

void paint_shadow(Canvas& c, int cx, int cy, int rx, int ry) {
  fill_ellipse(cx, cy, rx, ry, [&](int x, int y) {
    const std::uint8_t here = c.at(x, y);
    if (here < ink::kSnow[0] || here > ink::kSnow[15]) return;
    c.set(x, y, ink::kSnow[std::max(here - ink::kSnow[0] - 4, 5)]);
  });
}

// A deer at the lake's edge, looking toward the village.
void paint_deer(Canvas& c, int x0, int feet) {
  const char* rows[] = {
      ".a.a.......",  //
      "..a........",  //
      ".hHH.......",  //
      "HHHH.......",  //
      "...Hbbbbbb.",  //
      "...bbbbbbbb",  //
      "...bbbbbbb.",  //
      "...l.l..l.l",  //
      "...l.l..l.l",  //
  };
  const int top = feet - 8;
  for (int r = 0; r < 9; ++r) {
    for (int col = 0; rows[r][col] != '\0'; ++col) {
      const char k = rows[r][col];
      if (k == '.') continue;
      std::uint8_t colour = ink::kWood[1];
      if (k == 'a') colour = ink::kWood[2];
      if (k == 'H' || (k == 'b' && r == 4)) colour = ink::kWood[3];  // the moonlit back
      if (k == 'h') colour = ink::kInk;
      if (k == 'l') colour = ink::kWood[0];
      c.set(x0 + col, top + r, colour);
    }
  }
  for (int x = x0 + 2; x <= x0 + 12; ++x) c.set(x, feet + 1, ink::kSnow[8]);
}

// A spruce close by at the right edge, cut by the band's top and by the picture's edge: its
// boughs are almost black, so the screen's last column, which this picture cannot fill, reads
// as the shadowed heart of the tree. The moon on the left rims its boughs and lays snow along
// their upper edges.
void paint_framing_spruce(Canvas& c) {
  constexpr int kTrunkX = 323;
  // Each bough: the row it springs from and how far it reaches out past the tree's heart.
  struct Bough {
    int top, reach;
  };
  constexpr Bough kBoughs[] = {{44, 5},  {51, 8},  {57, 7},   {64, 11},  {72, 9},   {79, 13},
                               {88, 12}, {96, 16}, {106, 14}, {115, 19}, {126, 17}, {137, 21}};
  constexpr int kCount = static_cast<int>(std::size(kBoughs));
  for (int i = 0; i < kCount; ++i) {
    const int top = kBoughs[i].top, bottom = i + 1 < kCount ? kBoughs[i + 1].top + 1 : c.bottom();
    const int rows = bottom - top + 1;
    int previous_left = kTrunkX;
    for (int y = top; y <= bottom; ++y) {
      const int heart = 5 + (y - c.top()) / 9;
      // The bough slopes down and out, its tip drooping over the last two rows.
      const int out = kBoughs[i].reach * std::min(y - top + 1, rows - 2) / std::max(1, rows - 2);
      const int left = kTrunkX - heart - out;
      for (int x = left; x <= c.right(); ++x) {
        std::uint8_t colour = x >= kTrunkX - 7 ? ink::kInk : ink::kFir[0];
        if (x < kTrunkX - 7) {
          const bool upper_edge = x < previous_left;  // first row of the bough in this column
          const bool outer = x < kTrunkX - heart - 1;
          if (x == left) colour = ink::kFir[1];
          if (upper_edge && outer) {
            // Snow lies along the bough's upper edge, broken where needles poke through.
            const int lump = (x * 7 + i * 3) % 5;
            colour = lump == 0 ? ink::kFir[2] : ink::kSnow[lump == 1 ? 6 : 8];
          } else if (x < previous_left + 2 && outer && (x * 3 + y) % 4 == 0) {
            colour = ink::kSnow[5];  // a second row of snow here and there
          }
        }
        c.set(x, y, colour);
      }
      previous_left = left;
    }
  }
}

}  // namespace

Canvas draw_landscape() {
  Canvas c(0, kFirstPictureTop, kFirstPictureWidth, kFirstPictureRows, ink::kSky[0]);
  paint_sky(c, kLandscapeOffset, -100, 0, 0);
  paint_mountains(c, kLandscapeOffset);
  paint_forest(c, kLandscapeOffset);
  paint_field(c, kLandscapeOffset);
  paint_farm(c);
  // Small firs on the far shore, which the lake mirrors.
  paint_fir(c, 186, 104, 112);
  paint_fir(c, 243, 101, 112);
  paint_fir(c, 254, 105, 112);
  paint_fir(c, 268, 103, 112);
  paint_lake(c);
  paint_sleigh_tracks(c);
  paint_snow_drift(c, kLandscapeOffset);
  paint_deer(c, 162, 126);
  paint_fence(c, {20, 126}, {120, 120}, 6);
  paint_fence(c, {120, 120}, {160, 118}, 6);
  paint_shadow(c, 302, 134, 16, 2);  // the moon stands to the left: shadows fall right
  paint_fir(c, 292, 88, 131);
  paint_fir(c, 311, 97, 135);
  paint_fir(c, 272, 104, 130);
  paint_shadow(c, 147, 131, 13, 2);
  paint_fir(c, 136, 106, 128);
  paint_fir(c, 149, 112, 130);
  paint_fir(c, 126, 114, 129);
  paint_fir(c, 14, 108, 128);
  paint_framing_spruce(c);
  return c;
}

}  // namespace veldorin::art
