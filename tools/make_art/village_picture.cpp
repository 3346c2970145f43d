#include "village_picture.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "colour_map.h"
#include "light_string_table.h"
#include "night_sky.h"
#include "paint_kit.h"
#include "preview.h"
#include "scene_layout.h"
#include "seeded_random.h"
#include "shapes.h"

namespace veldorin::art {

namespace {

// The houses' roof lines, on which the light strings lie.
constexpr Gable kLeftHouse{{48, 93}, {90, 75}, {131, 92}};
constexpr Gable kMiddleHouse{{152, 90}, {170, 78}, {191, 90}};
constexpr Gable kRightHouse{{203, 90}, {226, 77}, {250, 90}};
constexpr Gable kBackHouse{{147, 78}, {174, 70}, {190, 78}};

// Low enough that its whole halo, 18 rows out, lies inside the band.
constexpr int kMoonX = 296, kMoonY = 70, kMoonRadius = 6;

// The top of the snow in front of the houses: the strands of lights come down to it.
const Profile& ground_line() {
  static const Profile line({{-2, 127},
                             {10, 126},
                             {48, 127},
                             {58, 127},
                             {108, 124},
                             {122, 124},
                             {150, 122},
                             {162, 121},
                             {182, 121},
                             {196, 122},
                             {204, 119},
                             {208, 118},
                             {232, 118},
                             {244, 120},
                             {252, 121},
                             {262, 118},
                             {275, 115},
                             {300, 114},
                             // The valley's snow field goes on from here at row 113.
                             {321, 113}});
  return line;
}
int ground_at(int x) {
  return ground_line().y(std::clamp(x, -2, 321));
}

void paint_moon(Canvas& c) {
  const std::uint8_t sky_first = ink::kSky[0], sky_last = ink::kSky.last();
  for (int y = kMoonY - 18; y <= kMoonY + 18; ++y) {
    for (int x = kMoonX - 18; x <= kMoonX + 18; ++x) {
      const int d2 = (x - kMoonX) * (x - kMoonX) + (y - kMoonY) * (y - kMoonY);
      const std::uint8_t here = c.at(x, y);
      if (here < sky_first || here > sky_last) continue;
      // The halo in rings: the inner glow, the outer glow, each ring joined to the next by a
      // checker, and the last one thinning to one pixel in four before the plain sky.
      const bool checker = ((x + y) & 1) == 0;
      const bool sparse = (x & 1) == 0 && ((y + x / 2) & 1) == 0;
      if (d2 < 100 || (d2 < 132 && checker))
        c.set(x, y, ink::kMoon[4]);
      else if (d2 < 196 || (d2 < 256 && checker) || (d2 < 324 && sparse))
        c.set(x, y, ink::kMoon[5]);
    }
  }
  fill_ellipse(kMoonX, kMoonY, kMoonRadius, kMoonRadius, [&](int x, int y) {
    const int dx = x - kMoonX, dy = y - kMoonY;
    const int d2 = dx * dx + dy * dy;
    int level = 2;
    if (d2 >= 30) level = 1;                 // the darker limb
    if (dx + dy < -3 && d2 < 26) level = 3;  // bright upper left
    c.set(x, y, ink::kMoon[level]);
  });
  // Seas: soft grey patches.
  const Point seas[] = {{-2, -2}, {-1, -2}, {-2, -1}, {1, 0},  {2, 0}, {2, 1},
                        {1, 1},   {-1, 2},  {0, 3},   {-2, 2}, {3, -2}};
  for (const Point& p : seas) c.set(kMoonX + p.x, kMoonY + p.y, ink::kMoon[0]);
}

// True where a house stands on the snow line.
bool under_house(int x) {
  return x >= 47 && x <= 250;
}

void paint_ground(Canvas& c) {
  for (int x = c.left(); x <= c.right(); ++x) {
    const int top = ground_at(x);
    const int ripple = smooth_noise(x + kVillageOffset, 19, 41) - 128;
    for (int y = top; y <= c.bottom(); ++y) {
      const int depth = y - top;
      int level16 = field_level16(x + kVillageOffset, y, top);
      // The houses' shade: the moon stands behind them, so it falls toward us and to the left.
      const int reach = 10 + ripple / 64;
      if (depth < reach + 3 && under_house(x + depth * 2 / 3)) {
        const int edge = depth - reach;  // negative inside, 0 the edge
        // A crisp shadow with one row of checker along its edge.
        if (edge < 0 || (edge == 0 && ((x + y) & 1) == 0))
          level16 = ink::kHouseShadowSnowLevel * 16;
      }
      if (depth == 0)
        level16 = under_house(x) ? 11 * 16 : 14 * 16;
      else if (depth == 1 && under_house(x))
        level16 = 10 * 16;
      c.set(x, y, ink::kSnow.pick(level16, x, y));
    }
  }
}

// A small fir in the distance.
void paint_little_fir(Canvas& c, int cx, int top, int bottom) {
  const int height = bottom - top;
  for (int y = top; y <= bottom; ++y) {
    const int row = y - top;
    const int tier = (row * 4) / (height + 1);
    const int within = row - tier * (height + 1) / 4;
    const int half = 1 + row / 4 + within / 2;
    for (int x = cx - half; x <= cx + half; ++x) {
      int level = x > cx ? 3 : 1;
      if (within == 0 && x >= cx) level = 5;
      c.set(x, y, ink::kFir[level]);
    }
  }
  for (int y = bottom + 1; y <= bottom + 2; ++y) c.set(cx, y, ink::kWood[1]);
}

void paint_chapel(Canvas& c) {
  // The nave, seen from its long side, with a snowy roof.
  const int base = 116;
  for (int x = 272; x <= 302; ++x) {
    for (int y = 100; y <= base; ++y) {
      int level16 = 20 + (y - 100) * 2 + (x > 298 ? 16 : 0);
      if ((y - 100) % 4 == 3) level16 -= 10;  // courses of stone
      c.set(x, y, ink::kStone.pick(level16, x, y));
    }
  }
  fill_polygon({{275, 91}, {300, 91}, {305, 100}, {269, 100}}, [&](int x, int y) {
    const int level16 = 9 * 16 + (y - 91) * 4 + (x - 270) / 2;
    c.set(x, y, ink::kSnow.pick(level16, x, y));
  });
  for (int x = 275; x <= 300; ++x) c.set(x, 90, ink::kSnow[14]);
  for (int x = 270; x <= 304; ++x) c.set(x, 100, ink::kSlate[1]);
  // The tower and its spire.
  for (int x = 262; x <= 271; ++x) {
    for (int y = 84; y <= base; ++y) {
      int level16 = 16 + (y - 84) + (x > 269 ? 12 : 0);
      if ((y - 84) % 4 == 3) level16 -= 10;
      c.set(x, y, ink::kStone.pick(level16, x, y));
    }
  }
  fill_polygon({{266, 64}, {268, 64}, {273, 84}, {261, 84}}, [&](int x, int y) {
    const bool lit = x >= 267;
    const int level16 = lit ? 12 * 16 : 8 * 16 + (y - 64) * 2;
    c.set(x, y, ink::kSnow.pick(level16, x, y));
  });
  for (int x = 261; x <= 272; ++x) c.set(x, 84, ink::kSlate[0]);
  for (int y = 59; y <= 64; ++y) c.set(267, y, ink::kWood[2]);
  c.set(266, 61, ink::kWood[2]);
  c.set(268, 61, ink::kWood[2]);
  // Windows in colour 0: dark while the panorama scrolls, lit when it comes to rest.
  auto arched = [&](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        const bool corner = y == y0 && (x == x0 || x == x0 + w - 1) && w > 2;
        c.set(x, y, corner ? ink::kStone[1] : ink::kUnlitChapelWindow);
      }
    }
    for (int x = x0; x < x0 + w; ++x) c.set(x, y0 + h, ink::kSnow[12]);
  };
  arched(277, 104, 3, 6);
  arched(285, 104, 3, 6);
  arched(293, 104, 3, 6);
  arched(265, 89, 3, 5);
  arched(265, 102, 4, 14);  // the open door
}

void paint_back_roofs(Canvas& c, SeededRandom& random) {
  // The tall house behind the middle gable: a snowy hipped roof.
  fill_polygon({{174, 69}, {148, 77}, {133, 93}, {133, 97}, {192, 97}, {192, 78}},
               [&](int x, int y) {
                 int level16 = 10 * 16 + (x - 150) / 2 - (y - 78) * 3;
                 if (x > 174) level16 += 24;
                 c.set(x, y, ink::kSnow.pick(level16, x, y));
               });
  // The hip: a dark capping board with the strand of lights along it, snow either side.
  for (const Point& p : line_pixels({149, 77}, {134, 92})) {
    c.set(p.x - 1, p.y, ink::kWood[3]);
    c.set(p.x, p.y, ink::kWood[1]);
    c.set(p.x + 1, p.y, ink::kWood[4]);
    c.set(p.x, p.y - 1, ink::kWood[3]);
    c.set(p.x + 2, p.y, ink::kSnow[14]);
    c.set(p.x - 2, p.y, ink::kSnow[8]);
  }
  // The tall house's gable is boarded to the peak: the fan of strands under it lies on wood.
  paint_gable_trim(c, kBackHouse, 3, 11, random);

  // The long main roof behind the left gable, its ridge carrying the garland.
  fill_polygon({{64, 85}, {68, 73}, {151, 73}, {149, 77}, {134, 92}, {131, 97}, {60, 97}},
               [&](int x, int y) {
                 const int level16 = 12 * 16 - (y - 74) * 4 + (x - 90) / 4;
                 c.set(x, y, ink::kSnow.pick(level16, x, y));
               });
  // A garland of fir laid along the ridge, the lights wound through it, snow heaped above.
  for (int x = 68; x <= 156; ++x) {
    c.set(x, 71, ink::kSnow[13]);
    c.set(x, 72, ink::kSnow[15]);
    const int bottom = x >= 128 ? 76 : 75;
    for (int y = 73; y <= bottom; ++y) {
      // Sprigs in a short repeating twist: lighter tips above, shade underneath.
      const int twist = (x + 2 * (y - 73)) % 4;
      int level = y == 73 ? 4 : (y == bottom ? 1 : 2);
      if (twist == 0) level += 1;
      if (twist == 3 && y > 73) level -= 1;
      c.set(x, y, ink::kFir[level]);
    }
    if ((x % 4) == 1) c.set(x, bottom + 1, ink::kFir[1]);  // needles hanging below
  }
  // Its left end: a little boarded gable peeking above the front gable, snow on its rakes.
  fill_polygon({{63, 86}, {68, 73}, {77, 80}, {77, 84}, {63, 89}},
               [&](int x, int y) { c.set(x, y, ink::kWood[(x - 63) % 3 == 1 ? 1 : 3]); });
  for (const Point& p : line_pixels({68, 74}, {64, 84})) {
    c.set(p.x - 2, p.y, ink::kSnow[13]);
    c.set(p.x - 3, p.y, ink::kSnow[11]);
  }
  for (const Point& p : line_pixels({68, 74}, {76, 80})) {
    c.set(p.x, p.y - 2, ink::kSnow[14]);
    c.set(p.x, p.y - 3, ink::kSnow[12]);
  }
  // The roof's eave between the left gable and the hip.
  for (int x = 131; x <= 153; ++x) {
    const int y = 93 + (152 - x) * 2 / 20;
    for (int r = 0; r < 4; ++r) c.set(x, y + r, ink::kWood[r == 0 ? 3 : (r == 3 ? 0 : 1)]);
    c.set(x, y - 1, ink::kSnow[11]);
  }
}

void paint_chimney(Canvas& c) {
  // Wide enough that the frame of lights around it lies on brick all round.
  for (int y = 70; y <= 81; ++y) {
    for (int x = 116; x <= 130; ++x) {
      const bool mortar = (y - 70) % 3 == 2 || ((x - 116 + ((y - 70) / 3) * 3) % 6 == 5);
      int level = x >= 125 ? 3 : 2;
      if (x <= 118) level = 1;
      if (mortar) level = 0;
      c.set(x, y, ink::kBrick[level]);
    }
  }
  // Cap and snow.
  for (int x = 115; x <= 131; ++x) {
    c.set(x, 69, ink::kSlate[1]);
    c.set(x, 68, ink::kSnow[x > 124 ? 15 : 13]);
    if (x > 116 && x < 130) c.set(x, 67, ink::kSnow[x > 123 ? 14 : 12]);
  }
  // Smoke: puffs that grow, thin out and bend away to the left in the night air, flattening as
  // they go, so the whole plume stays inside the band. Near the chimney a puff is solid with a
  // checkered rim; further off only the checker is left, then one pixel in four.
  for (int i = 0; i < 6; ++i) {
    const int px = 122 - i * 3 - i * i / 4;
    const int py = 65 - i * 2;
    const int rx = 2 + i * 2 / 3, ry = 1 + i / 2;
    fill_ellipse(px, py, rx + 1, ry, [&](int x, int y) {
      if (y < kBandTop + 2) return;
      const std::uint8_t here = c.at(x, y);
      // Over the sky, and over the stars, which the smoke veils.
      const bool star = here >= ink::kStarBright[0] && here <= ink::kStarFaint.last();
      if (!star && (here < ink::kSky[0] || here > ink::kSky.last())) return;
      const int dx = x - px, dy = y - py;
      const bool core = dx * dx * (ry + 1) * (ry + 1) + dy * dy * (rx + 2) * (rx + 2) <
                        (rx + 2) * (rx + 2) * (ry + 1) * (ry + 1) / 3;
      const bool checker = ((x + y) & 1) == 0;
      const bool sparse = (x & 1) == 0 && ((y + x / 2) & 1) == 0;
      const bool on = i < 3 ? (core || checker) : (i < 5 ? checker : sparse);
      if (!on) return;
      const int shade = i < 2 ? 2 : (i < 4 ? 1 : 0);
      c.set(x, y, ink::kSmoke[y < py ? std::min(shade + 1, 2) : shade]);
    });
  }
}

// A swag of fir boughs sagging between two nails, hanging rows deep.
void paint_fir_swag(Canvas& c, int x0, int x1, int top, int rows) {
  const int mid2 = x0 + x1, half = (x1 - x0) / 2;
  for (int x = x0; x <= x1; ++x) {
    const int d = std::abs(2 * x - mid2);
    const int sag = 2 - d * d * 2 / (4 * half * half + 1);  // deepest in the middle
    for (int r = 0; r < rows; ++r) {
      const int y = top + sag + r;
      int level = r == 0 ? 5 : (r == rows - 1 ? 2 : 3);
      if ((x + r) % 3 == 0) level += 1;
      c.set(x, y, ink::kFir[level]);
    }
    // Holly berries tucked into the boughs.
    if ((x - x0) % 5 == 2) c.set(x, top + sag + 1, ink::kBerry[(x - x0) % 10 == 2 ? 1 : 0]);
  }
}

bool is_carrier(std::uint8_t colour) {
  auto in = [&](const Ramp& r) { return colour >= r.first && colour < r.first + r.count; };
  return in(ink::kWood) || in(ink::kBrick) || in(ink::kFir) || in(ink::kSlate) ||
         colour == ink::kInk || colour == ink::kCoal;
}

// The board under a strand's halo. The green strands run along the roofs: they wind through fir
// garlands of nearly their lit halo's colour, in which the halo vanishes, so a lit strand shows
// as one line of bulbs rather than a braid of dots three rows deep. The red ones hang down the
// walls in curtains: they hang on light planks, so that unlit their dark bulbs stand out one by
// one instead of massing into a black mesh.
std::uint8_t board_under(int colour) {
  const int core = colour & ~1;
  if (core == 178 || core == 182 || core == 186 || core == 190) return ink::kFir[5];
  return ink::kWood[ink::kStrandPlank];
}

std::vector<Point> halo_pixels(const LightString& s) {
  std::vector<Point> out;
  if (!s.beam) {
    if (s.colour % 2 == 1) out = line_pixels({s.x1, s.y1}, {s.x2, s.y2});
    return out;
  }
  for (const Point& d : {Point{-1, 0}, Point{1, 0}, Point{0, -1}, Point{0, 1}}) {
    for (const Point& p : line_pixels({s.x1 + d.x, s.y1 + d.y}, {s.x2 + d.x, s.y2 + d.y}))
      out.push_back(p);
  }
  return out;
}

// Every strand of the houses lies on wood, brick or fir: where one still crosses anything else
// (snow on a roof, the foot of a wall), a batten is put under it. Its halo lines lie on the
// board that suits them, its own line is the dark wire, unbroken, so that before the bulbs are
// drawn a strand reads as a bare wire on its board; and the two accent lamps, which keep light
// colours while the others are dark, lie on wood of nearly those colours, so that they read as
// part of the wood until they are lit.
void paint_string_carriers(Canvas& c) {
  for (const LightString& s : kLightStrings) {
    if (s.colour >= 196) continue;  // the tree's lamps hang in its boughs
    std::vector<Point> reach = line_pixels({s.x1, s.y1}, {s.x2, s.y2});
    for (const Point& p : halo_pixels(s)) reach.push_back(p);
    for (const Point& p : reach) {
      if (!is_carrier(c.at(p.x, p.y))) c.set(p.x, p.y, ink::kWood[3]);
    }
  }
  // The casing down the left of the middle door, which the accent line runs along.
  for (int y = 93; y <= 121; ++y) {
    c.set(170, y, ink::kWood[1]);
    c.set(171, y, ink::kWood[ink::kCreamTrim]);
    c.set(172, y, ink::kWood[y % 6 == 0 ? 4 : ink::kCreamTrim]);
  }
  auto strand = [](const LightString& s) { return s.colour < 192; };
  for (const LightString& s : kLightStrings) {
    if (!strand(s)) continue;
    for (const Point& p : halo_pixels(s)) c.set(p.x, p.y, board_under(s.colour));
  }
  for (const LightString& s : kLightStrings) {
    if (!strand(s) || (!s.beam && s.colour % 2 == 1)) continue;
    for (const Point& p : line_pixels({s.x1, s.y1}, {s.x2, s.y2})) c.set(p.x, p.y, ink::kInk);
  }
  // The short accent beam hangs on a weathered post, its gaps too.
  for (const LightString& s : kLightStrings) {
    if (s.colour != 194) continue;
    for (const Point& p : line_pixels({s.x1, s.y1}, {s.x2, s.y2}))
      c.set(p.x, p.y, ink::kWood[ink::kWeatheredTimber]);
    for (const Point& p : halo_pixels(s)) c.set(p.x, p.y, ink::kWood[ink::kWeatheredTimber]);
  }
  // The accent lamps' own pixels, wherever the show draws them.
  Screen lamps(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  draw_light_strings(lamps);
  for (int y = c.top(); y <= c.bottom(); ++y) {
    for (int x = c.left(); x <= c.right(); ++x) {
      const int lamp = lamps[static_cast<std::size_t>(y) * kScreenWidth + x];
      if (lamp == 192) c.set(x, y, ink::kWood[ink::kCreamTrim]);
      if (lamp == 194 || lamp == 195) c.set(x, y, ink::kWood[ink::kWeatheredTimber]);
    }
  }
}

void paint_left_house(Canvas& c, SeededRandom& random) {
  const Profile roof({kLeftHouse.left, kLeftHouse.apex, kLeftHouse.right});
  paint_wall(c, ink::kRedWall, 50, 129, roof, 6, 0, 130, 4);
  // Dark corner boards at the left, where the first strands hang.
  for (int y = 95; y <= 130; ++y) {
    for (int x = 50; x <= 58; ++x) {
      int level = (x - 50) % 3 == 1 ? 1 : 3;
      if (x == 52 || x == 55) level = 4;
      c.set(x, y, ink::kWood[level]);
    }
  }
  paint_gable_trim(c, kLeftHouse, 4, 6, random);
  paint_icicles(c, roof, 6, 58, 108, random);
  paint_window(c, {64, 100, 74, 111}, ink::kWindowDusk, true, false);
  paint_window(c, {85, 100, 95, 111}, ink::kWindowNight, true, false);
  paint_window(c, {87, 85, 93, 90}, ink::kWindowLate, true, true);
  // The porch: two posts and a canopy that carry the first curtain of lights, and a dark
  // door between them.
  paint_door(c, {112, 100, 118, 124}, nullptr, false);
  for (int y = 93; y <= 125; ++y) {
    for (int x : {110, 111, 119, 120}) c.set(x, y, ink::kWood[x == 110 || x == 119 ? 4 : 1]);
  }
  for (int x = 107; x <= 123; ++x) {
    c.set(x, 91, ink::kSnow[x > 115 ? 14 : 12]);
    c.set(x, 92, ink::kSnow[10]);
    c.set(x, 93, ink::kWood[4]);
    for (int y = 94; y <= 98; ++y) c.set(x, y, ink::kWood[y == 98 ? 1 : 3]);
  }
}

void paint_middle_house(Canvas& c, SeededRandom& random) {
  const Profile roof({kMiddleHouse.left, kMiddleHouse.apex, kMiddleHouse.right});
  const Profile flat({{131, 96}, {153, 96}});
  // The low wall between the left and the middle gable.
  paint_wall(c, ink::kOchreWall, 131, 150, flat, 1, 97, 130, 0);
  paint_window(c, {135, 101, 146, 111}, ink::kWindowNight, true, false);
  paint_wall(c, ink::kOchreWall, 153, 189, roof, 6, 0, 130, 0);
  // The timbered corner that carries four strands.
  for (int y = 89; y <= 130; ++y) {
    for (int x = 150; x <= 160; ++x) {
      int level = (x - 150) % 3 == 2 ? 1 : 3;
      if (x == 151 || x == 157) level = 4;
      c.set(x, y, ink::kWood[level]);
    }
  }
  paint_gable_trim(c, kMiddleHouse, 3, 8, random);
  paint_window(c, {163, 99, 168, 110}, ink::kWindowDusk, false, false);
  paint_window(c, {184, 99, 188, 108}, ink::kWindowLate, false, false);
  // A round window in the gable, clear of the strands along its edge and the door frame.
  fill_ellipse(164, 91, 2, 2, [&](int x, int y) { c.set(x, y, ink::kWindowNight[2]); });
  c.set(164, 91, ink::kWindowNight[3]);
  // The front door in a broad dark frame, a swag of fir over it: the strands hang down both.
  for (int x = 170; x <= 182; ++x) {
    for (int y = 88; y <= 97; ++y) c.set(x, y, ink::kWood[x == 170 || x == 182 ? 1 : 3]);
  }
  paint_door(c, {173, 98, 179, 121}, nullptr, false);
  for (int y = 97; y <= 121; ++y) {
    for (int x : {170, 171, 172, 180, 181, 182})
      c.set(x, y, ink::kWood[x == 171 || x == 181 ? 4 : 1]);
  }
  paint_fir_swag(c, 169, 183, 88, 3);
}

void paint_porch(Canvas& c) {
  const Profile eave({{190, 93}, {208, 93}});
  paint_wall(c, ink::kBlueWall, 190, 207, eave, 2, 95, 130, 3);
  paint_window(c, {192, 100, 195, 108}, ink::kWindowLate, false, false);
  // Two posts and a door between them.
  for (int y = 95; y <= 130; ++y) {
    for (int x : {197, 198, 206, 207}) c.set(x, y, ink::kWood[x == 197 || x == 206 ? 4 : 1]);
  }
  paint_door(c, {200, 99, 204, 121}, nullptr, false);
  for (int x = 190; x <= 208; ++x) {
    c.set(x, 92, ink::kSnow[12]);
    c.set(x, 93, ink::kWood[3]);
    c.set(x, 94, ink::kWood[1]);
  }
}

void paint_right_house(Canvas& c, SeededRandom& random) {
  const Profile roof({kRightHouse.left, kRightHouse.apex, kRightHouse.right});
  // The roof between the middle and the right gable, its ridge rising to the right.
  fill_polygon({{181, 81}, {225, 75}, {226, 92}, {190, 92}}, [&](int x, int y) {
    const int level16 = 11 * 16 - (y - 80) * 4 + (x - 180) / 3;
    c.set(x, y, ink::kSnow.pick(level16, x, y));
  });
  // Its ridge board, with the strand of lights along it and snow on top.
  for (const Point& p : line_pixels({181, 81}, {225, 75})) {
    c.set(p.x, p.y - 3, ink::kSnow[13]);
    c.set(p.x, p.y - 2, ink::kSnow[15]);
    c.set(p.x, p.y - 1, ink::kWood[4]);
    c.set(p.x, p.y, ink::kWood[3]);
    c.set(p.x, p.y + 1, ink::kWood[1]);
  }
  paint_porch(c);
  paint_wall(c, ink::kBlueWall, 205, 247, roof, 6, 0, 130, 3);
  paint_gable_trim(c, kRightHouse, 3, 6, random);
  paint_gable_trim(c, kMiddleHouse, 3, 8, random);
  paint_icicles(c, roof, 6, 228, 246, random);
  paint_window(c, {211, 99, 223, 110}, ink::kWindowNight, true, false);
  paint_window(c, {223, 86, 229, 91}, ink::kWindowLate, true, true);
  // The side door under a canopy, its frame and planks carrying three strands.
  for (int x = 232; x <= 244; ++x) {
    c.set(x, 88, ink::kSnow[x > 238 ? 14 : 12]);
    c.set(x, 89, ink::kWood[4]);
    for (int y = 90; y <= 96; ++y) c.set(x, y, ink::kWood[y == 96 ? 1 : 3]);
  }
  paint_door(c, {234, 98, 242, 119}, nullptr, false);
}

// The tree's outline at the top of each tier: the lamps strung over it lie within it.
int tree_right(int y) {
  return 31 + ((y - 70) * 18 + 44) / 45 + 1;
}
int tree_left(int y) {
  return 31 - ((y - 70) * 21 + 44) / 45 - 1;
}

void paint_fir_tree(Canvas& c) {
  // Six tiers of boughs, each overlapping the one below; their tips spread past the outline.
  const int tier_tops[] = {69, 76, 84, 92, 100, 107};
  const int tier_bottoms[] = {80, 88, 97, 106, 114, 120};
  const int cx = 31;
  // From the lowest tier up: each tier's drooping tips hang over the one below.
  for (int tier = 5; tier >= 0; --tier) {
    const int top = tier_tops[tier], bottom_row = tier_bottoms[tier];
    for (int x = tree_left(bottom_row) - 3; x <= tree_right(bottom_row) + 3; ++x) {
      // Bough tips droop every five columns.
      const int phase = ((x - cx) % 5 + 5) % 5;
      const int bottom = bottom_row + (phase == 2 ? 1 : (phase == 0 ? -1 : 0));
      for (int y = top; y <= bottom; ++y) {
        const int row = std::min(y, bottom_row) - top;
        const int spread = row * 3 / std::max(1, bottom_row - top);  // 0..3 beyond the outline
        const int left = tree_left(y) - spread, right = tree_right(y) + spread;
        if (x < left || x > right) continue;
        const int half = std::max(1, (right - left) / 2);
        const int side = (x - (left + right) / 2) * 16 / (half + 1);  // the moon's side positive
        // Shaded under the tier above, lighter toward the bough tips and the moon.
        int level16 = 16 + row * 20 / std::max(1, bottom_row - top) + side;
        const int from_bottom = bottom - y;
        if (from_bottom == 0) level16 = 6 + side / 4;  // the dark underside
        const bool inside = x > left && x < right;
        // Snow lies thick on the boughs' moonlit side and only here and there in the shade, in
        // clumps of a few pixels, broken where the needles poke through.
        const int clump = smooth_noise(x * 2 + tier * 31, 5, 62) + side * 4;
        const bool snowy = from_bottom >= 1 && from_bottom <= 2 && inside &&
                           (from_bottom == 1 ? clump > 90 : clump > 150);
        if (snowy) {
          const int s = 8 + (side + 16) / 6 + (from_bottom == 1 ? 1 : 0);
          c.set(x, y, ink::kSnow[s]);
          continue;
        }
        const bool outline = x == left || x == right;
        if (outline && spread > 0 && (x + 2 * y) % 3 == 0) continue;  // ragged needles
        c.set(x, y, ink::kFir.pick(std::clamp(level16, 0, 6 * 16), x, y));
      }
    }
  }
  // The top: a small star.
  const char* star[] = {"..X..", ".XXX.", "XXXXX", ".XXX.", ".X.X."};
  for (int r = 0; r < 5; ++r) {
    for (int col = 0; col < 5; ++col) {
      if (star[r][col] != 'X') continue;
      const bool core = r >= 1 && r <= 3 && col >= 1 && col <= 3;
      c.set(29 + col, 63 + r, ink::kLantern[core ? 0 : 1]);
    }
  }
  for (int y = 121; y <= 126; ++y) {
    for (int x = 29; x <= 33; ++x) c.set(x, y, ink::kWood[x >= 32 ? 2 : (x == 29 ? 0 : 1)]);
  }
}

void paint_shadow(Canvas& c, int cx, int cy, int rx, int ry) {
  fill_ellipse(cx, cy, rx, ry, [&](int x, int y) {
    const std::uint8_t here = c.at(x, y);
    if (here < ink::kSnow[0] || here > ink::kSnow[15]) return;
    const int level = here - ink::kSnow[0];
    c.set(x, y, ink::kSnow[std::max(level - 4, 5)]);
  });
}

void paint_snowman(Canvas& c) {
  const int cx = 141;
  paint_shadow(c, cx - 6, 143, 10, 2);
  auto ball = [&](int cy, int r) {
    fill_ellipse(cx, cy, r, r, [&](int x, int y) {
      const int dx = x - cx, dy = y - cy;
      // Lit from the upper right, shaded toward the lower left, rimmed where it turns away.
      int level16 = 11 * 16 + (dx - dy) * 16 * 3 / (r * 2);
      if (dx * dx + dy * dy > (r - 1) * (r - 1) + 1) level16 = dx - dy > 0 ? 14 * 16 : 6 * 16;
      c.set(x, y, ink::kSnow.pick(std::clamp(level16, 5 * 16, 15 * 16), x, y));
    });
  };
  ball(136, 7);
  ball(126, 5);
  ball(118, 4);
  c.set(cx - 2, 117, ink::kCoal);
  c.set(cx + 1, 117, ink::kCoal);
  c.set(cx + 1, 119, ink::kCarrot);
  c.set(cx + 2, 119, ink::kCarrot);
  c.set(cx + 3, 120, ink::kCarrot);
  c.set(cx, 125, ink::kCoal);
  c.set(cx, 128, ink::kCoal);
  for (int x = cx - 4; x <= cx + 4; ++x) c.set(x, 122, ink::kBerry[x > cx ? 1 : 0]);
  c.set(cx - 3, 123, ink::kBerry[0]);
  c.set(cx - 3, 124, ink::kBerry[0]);
  for (int x = cx - 3; x <= cx + 3; ++x) c.set(x, 114, ink::kCoal);
  for (int y = 109; y <= 113; ++y)
    for (int x = cx - 2; x <= cx + 2; ++x) c.set(x, y, x == cx + 2 ? ink::kSlate[1] : ink::kCoal);
  for (const Point& p : line_pixels({cx - 5, 125}, {cx - 10, 120})) c.set(p.x, p.y, ink::kWood[2]);
  for (const Point& p : line_pixels({cx + 5, 125}, {cx + 8, 120})) c.set(p.x, p.y, ink::kWood[2]);
}

void paint_path(Canvas& c) {
  // Trodden snow from the middle door down to the front edge.
  for (int y = 122; y <= c.bottom(); ++y) {
    const int t = y - 122;
    const int centre = 176 - t * t / 40;
    const int half = 4 + t / 3;
    for (int x = centre - half; x <= centre + half; ++x) {
      if (y < ground_at(x)) continue;
      const bool rim = x == centre - half || x == centre + half;
      int level16 = rim ? 12 * 16 : 8 * 16 + 8;
      if (!rim && (x + y * 3) % 7 == 0) level16 = 7 * 16;  // footprints
      c.set(x, y, ink::kSnow.pick(level16, x, y));
    }
  }
}

// A low picket fence along the front of the gardens, snow on its rails and caps.
void paint_fence(Canvas& c, int x0, int x1, SeededRandom& random) {
  for (int x = x0; x <= x1; ++x) {
    const int base = 146 - (x - x0) / 64;
    const bool post = (x - x0) % 5 == 0;
    const bool gate_post = x == x0 || x == x1;
    if (post || gate_post) {
      const int top = base - (gate_post ? 9 : 7);
      for (int y = top; y <= base + 1; ++y) c.set(x, y, ink::kWood[y == top ? 3 : 1]);
      c.set(x, top - 1, ink::kSnow[14]);
      if (gate_post) {
        for (int y = top; y <= base + 1; ++y) c.set(x + 1, y, ink::kWood[0]);
        c.set(x + 1, top - 1, ink::kSnow[12]);
      }
      continue;
    }
    for (int rail : {base - 5, base - 2}) {
      c.set(x, rail, ink::kWood[2]);
      c.set(x, rail + 1, ink::kWood[0]);
      if (random.below(4) != 0) c.set(x, rail - 1, ink::kSnow[rail == base - 5 ? 14 : 12]);
    }
  }
  // Snow heaped along the fence's foot.
  for (int x = x0 - 1; x <= x1 + 2; ++x) {
    const int base = 146 - (x - x0) / 64;
    c.set(x, base + 1, ink::kSnow[13]);
    c.set(x, base + 2, ink::kSnow[12]);
  }
}

// A street lamp at the right, burning all evening.
void paint_street_lamp(Canvas& c, int x, int base) {
  const int head = base - 36;
  // A faint glow in the air around the lantern.
  for (int y = head - 7; y <= head + 9; ++y) {
    for (int gx = x - 8; gx <= x + 9; ++gx) {
      const int dx = gx * 2 - (2 * x + 1), dy = (y - head - 1) * 2;
      const int d2 = dx * dx + dy * dy;
      if (d2 > 17 * 17) continue;
      const std::uint8_t here = c.at(gx, y);
      const bool over_sky = here >= ink::kSky[0] && here <= ink::kSky.last();
      if (!over_sky) continue;
      if (d2 < 8 * 8 && dither_on(14 - d2 / 8, gx, y))
        c.set(gx, y, ink::kMoon[4]);
      else if (dither_on(9 - d2 / 36, gx, y))
        c.set(gx, y, ink::kMoon[5]);
    }
  }
  for (int y = head + 5; y <= base; ++y) {
    c.set(x, y, ink::kInk);
    c.set(x + 1, y, ink::kWood[y > base - 4 ? 2 : 1]);
  }
  for (int y = base - 3; y <= base; ++y) {
    c.set(x - 1, y, ink::kInk);
    c.set(x + 2, y, ink::kWood[1]);
  }
  // The lantern: a cap with snow, glass glowing warm, a collar below.
  for (int gx = x - 3; gx <= x + 4; ++gx) c.set(gx, head - 1, ink::kSnow[gx > x ? 15 : 13]);
  for (int gx = x - 2; gx <= x + 3; ++gx) c.set(gx, head, ink::kInk);
  for (int y = head + 1; y <= head + 4; ++y) {
    for (int gx = x - 2; gx <= x + 3; ++gx) {
      const bool frame = gx == x - 2 || gx == x + 3;
      c.set(
          gx, y,
          frame
              ? ink::kInk
              : ink::kLantern[(y == head + 2 || y == head + 3) && gx >= x && gx <= x + 1 ? 0 : 1]);
    }
  }
  for (int gx = x - 1; gx <= x + 2; ++gx) c.set(gx, head + 5, ink::kInk);
  c.set(x - 3, head + 7, ink::kInk);
  c.set(x + 4, head + 7, ink::kInk);
}

}  // namespace

Canvas draw_village() {
  Canvas c(0, kBandTop, kScreenWidth, kBandRows, ink::kSky[0]);
  SeededRandom random(0xC0FFEEu);
  paint_sky(c, kVillageOffset, kMoonX, kMoonY, 17);
  paint_moon(c);
  paint_mountains(c, kVillageOffset);
  paint_forest(c, kVillageOffset);
  paint_little_fir(c, 255, 104, 118);
  paint_chapel(c);
  paint_ground(c);
  paint_back_roofs(c, random);
  paint_chimney(c);
  paint_left_house(c, random);
  paint_middle_house(c, random);
  paint_right_house(c, random);
  // The front snow covers the feet of the walls.
  {
    Canvas ground(c.left(), c.top(), c.width(), c.height(), 0);
    paint_ground(ground);
    for (int x = 48; x <= 252; ++x)
      for (int y = ground_at(x); y <= c.bottom(); ++y) c.set(x, y, ground.at(x, y));
  }
  // Each pool starts below the two lit rows along the foot of its wall and ends inside the
  // houses' shade.
  paint_light_pool(c, {64, 100, 74, 111}, 129, 9, true, ink::kWindowDusk);
  paint_light_pool(c, {85, 100, 95, 111}, 128, 9, true, ink::kWindowNight);
  paint_light_pool(c, {135, 101, 146, 111}, 125, 9, true, ink::kWindowNight);
  paint_light_pool(c, {163, 99, 168, 110}, 123, 8, false, ink::kWindowDusk);
  paint_light_pool(c, {211, 99, 223, 110}, 120, 9, true, ink::kWindowNight);
  paint_path(c);
  paint_snow_drift(c, kVillageOffset);
  paint_shadow(c, 23, 128, 14, 2);
  paint_fir_tree(c);
  paint_snowman(c);
  paint_fence(c, 0, 128, random);
  paint_fence(c, 188, 266, random);
  paint_street_lamp(c, 308, 142);
  paint_string_carriers(c);
  return c;
}

}  // namespace veldorin::art
