#include "evening_palettes.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "colour_map.h"

namespace veldorin::art {

// Adding 32 before the division rounds to nearest, halves upward, as long as the components are
// not negative: 10 toward 20 at weight 16 is 832 / 64 = 13. Weight 0 returns a exactly and weight
// 64 returns b.
Rgb mix(Rgb a, Rgb b, int weight64) {
  auto one = [&](int p, int q) { return (p * (64 - weight64) + q * weight64 + 32) / 64; };
  return {one(a.r, b.r), one(a.g, b.g), one(a.b, b.b)};
}

namespace {

// Spreads the anchors evenly over the ramp, from its first index to its last, and blends
// between neighbouring anchors.
void paint_ramp(Palette& p, const Ramp& ramp, const std::vector<Rgb>& anchors) {
  const int spans = static_cast<int>(anchors.size()) - 1;
  const int last = ramp.count - 1;
  for (int i = 0; i <= last; ++i) {
    // One anchor, or a ramp of one entry, leaves nothing to blend, and last == 0 would divide by
    // zero below. The anchor list must not be empty.
    if (spans == 0 || last == 0) {
      p[ramp[i]] = anchors[0];
      continue;
    }
    // Position of step i along the anchors in 64ths of a span.
    const int pos = (i * spans * 64 + last / 2) / last;
    // The last step lands exactly on the final anchor, where pos / 64 would name a span that does
    // not exist. With 16 entries and 3 anchors, step 15 has pos 128; the cap keeps span 1 and
    // leaves weight 64, which is the third anchor itself. Step 5 has pos 43 in span 0.
    const int span = std::min(pos / 64, spans - 1);
    p[ramp[i]] = mix(anchors[span], anchors[span + 1], pos - span * 64);
  }
}

// The list's length is not compared with ramp.count, so callers pass exactly as many colours as
// the ramp has entries.
void set_entries(Palette& p, const Ramp& ramp, std::initializer_list<Rgb> colours) {
  int i = 0;
  for (const Rgb& c : colours) p[ramp[i++]] = c;
}

// A window ramp: lit glass from the edge to the hot core, and two shades of snow warmed by
// it; dark glass reflects the sky and the snow shades stay plain snow.
void paint_window(Palette& p, const Ramp& ramp, bool lit, int warmth64) {
  const Rgb strong_snow = p[ink::kSnow[ink::kHouseShadowSnowLevel]];
  const Rgb weak_snow = strong_snow;
  if (!lit) {
    const Rgb sky_dark = p[ink::kSky[5]];
    set_entries(p, ramp,
                {mix(sky_dark, {0, 0, 0}, 24), sky_dark, p[ink::kSky[10]], p[ink::kSky[16]],
                 strong_snow, weak_snow});
    return;
  }
  // At dusk the windows are a soft amber against the remaining light; as the night deepens
  // they grow hotter and brighter, and so does the light they throw on the snow.
  const Rgb warm{63, 40, 14};
  set_entries(p, ramp,
              {mix({22, 11, 7}, {38, 18, 6}, warmth64), mix({42, 26, 12}, {60, 36, 10}, warmth64),
               mix({52, 38, 20}, {63, 50, 18}, warmth64), mix({58, 50, 32}, {63, 61, 42}, warmth64),
               mix(strong_snow, warm, 10 + warmth64 / 4), mix(weak_snow, warm, 5 + warmth64 / 8)});
}

struct HourColours {
  std::vector<Rgb> sky, snow;
  // The main range entry by entry (rock in shade, snow in shade, lit rock, lit snow, bright
  // snow), the distant range likewise (shade, lit, bright); their haze comes from the sky.
  std::vector<Rgb> main_range, distant_range, foot_hills;
  Rgb weathered_timber, cream_trim, strand_plank;
  std::vector<Rgb> near_hills, fir, wood, red_wall, ochre_wall, blue_wall, slate, brick, smoke, ice,
      stone;
  Rgb star_bright, star_bright_glint;
  bool mid_stars, faint_stars;
  Rgb moon_crater, moon_shade, moon_body, moon_bright;
  int moon_halo64;  // how strongly the halo lifts the sky
  bool night_windows, late_windows;
  int warmth64;
  Rgb chapel_glow;
};

Palette build(const HourColours& h) {
  Palette p{};
  p[ink::kInk] = {1, 1, 4};
  paint_ramp(p, ink::kSky, h.sky);
  paint_ramp(p, ink::kSnow, h.snow);
  for (int i = 0; i < 5; ++i) p[ink::kFarHills[i]] = h.main_range[static_cast<std::size_t>(i)];
  for (int i = 0; i < 3; ++i)
    p[ink::kDistantRange[i]] = h.distant_range[static_cast<std::size_t>(i)];
  // Distance lifts every range toward the colour of the sky low over the valley.
  p[ink::kDistantRange[3]] = mix(p[ink::kSky[21]], h.distant_range[0], 20);
  p[ink::kFarHills[5]] = mix(p[ink::kSky[19]], h.main_range[1], 36);
  for (int i = 0; i < 5; ++i) p[ink::kFootHills[i]] = h.foot_hills[static_cast<std::size_t>(i)];
  p[ink::kFootHills[5]] = mix(p[ink::kSky[20]], h.foot_hills[1], 40);
  // The mist's upper edge lets a little of what it covers through.
  p[ink::kDistantThinHaze] = mix(p[ink::kDistantRange[3]], h.distant_range[0], 28);
  p[ink::kFarHillsThinHaze] = mix(p[ink::kFarHills[5]], h.main_range[1], 28);
  p[ink::kFootHills[6]] = mix(p[ink::kFootHills[5]], h.foot_hills[1], 28);
  paint_ramp(p, ink::kNearHills, h.near_hills);
  paint_ramp(p, ink::kFir, h.fir);
  paint_ramp(p, {ink::kWood.first, 6}, h.wood);
  p[ink::kWood[ink::kWeatheredTimber]] = h.weathered_timber;
  p[ink::kWood[ink::kCreamTrim]] = h.cream_trim;
  p[ink::kWood[ink::kStrandPlank]] = h.strand_plank;
  paint_ramp(p, ink::kRedWall, h.red_wall);
  paint_ramp(p, ink::kOchreWall, h.ochre_wall);
  paint_ramp(p, ink::kBlueWall, h.blue_wall);
  paint_ramp(p, ink::kSlate, h.slate);
  paint_ramp(p, ink::kBrick, h.brick);
  paint_ramp(p, ink::kSmoke, h.smoke);
  paint_ramp(p, ink::kIce, h.ice);
  paint_ramp(p, ink::kStone, h.stone);

  // Stars that have not come out yet wear the colour of the sky they sit in.
  const Rgb hidden = p[ink::kSky[3]];
  set_entries(p, ink::kStarBright, {h.star_bright, h.star_bright_glint});
  set_entries(p, ink::kStarMid,
              {h.mid_stars ? mix(hidden, h.star_bright, 40) : mix(hidden, h.star_bright, 8),
               h.mid_stars ? mix(hidden, h.star_bright, 12) : hidden});
  set_entries(p, ink::kStarFaint,
              {h.faint_stars ? mix(hidden, h.star_bright, 30) : hidden, hidden});

  const Rgb halo_sky = p[ink::kSky[7]];
  set_entries(p, ink::kMoon,
              {h.moon_crater, h.moon_shade, h.moon_body, h.moon_bright,
               mix(halo_sky, h.moon_body, h.moon_halo64 / 2),
               mix(halo_sky, h.moon_body, h.moon_halo64 / 4)});

  paint_window(p, ink::kWindowDusk, true, h.warmth64);
  paint_window(p, ink::kWindowNight, h.night_windows, h.warmth64);
  paint_window(p, ink::kWindowLate, h.late_windows, h.warmth64);
  set_entries(p, ink::kBerry, {{36, 5, 7}, {52, 12, 10}});
  p[ink::kCarrot] = {48, 22, 6};
  p[ink::kCoal] = {3, 3, 5};
  set_entries(p, ink::kLantern, {{63, 52, 26}, {48, 28, 10}});
  p[ink::kTouchUpGlow] = h.chapel_glow;

  // The lamps: their dark colours, the ones the strings are drawn with.
  for (int i = 196; i <= 210; i += 2) {
    p[i] = {2, 3, 5};
    p[i + 1] = {3, 3, 4};
  }
  for (int i = 176; i <= 188; i += 4) {
    p[i] = {2, 3, 4};
    p[i + 1] = {2, 2, 3};
    p[i + 2] = {2, 3, 5};
    p[i + 3] = {3, 3, 4};
  }
  p[192] = {44, 38, 32};
  p[193] = {2, 3, 4};
  p[194] = {32, 22, 14};
  p[195] = {28, 24, 22};
  // The caption's colour once it has faded in.
  p[255] = {63, 50, 50};
  return p;
}

}  // namespace

Palette evening_palette(Hour hour) {
  switch (hour) {
    case Hour::dusk:
      return build({
          // The afterglow: a warm band low behind the mountains under a deep blue zenith.
          .sky = {{4, 6, 19},
                  {7, 10, 27},
                  {12, 14, 32},
                  {24, 20, 37},
                  {42, 28, 34},
                  {54, 36, 28},
                  {60, 44, 26}},
          .snow = {{10, 11, 25}, {29, 30, 45}, {54, 52, 60}},
          .main_range = {{7, 7, 20}, {14, 15, 32}, {19, 16, 28}, {36, 33, 47}, {50, 44, 52}},
          .distant_range = {{24, 19, 36}, {34, 26, 40}, {44, 32, 41}},
          .foot_hills = {{5, 5, 15}, {12, 13, 29}, {16, 13, 24}, {31, 30, 46}, {45, 42, 54}},
          .weathered_timber = {34, 27, 22},
          .cream_trim = {50, 45, 40},
          .strand_plank = {32, 22, 18},
          .near_hills = {{5, 8, 17}, {12, 15, 26}},
          .fir = {{2, 6, 7}, {6, 12, 11}, {12, 20, 17}, {20, 28, 24}},
          .wood = {{5, 4, 6}, {14, 9, 9}, {24, 16, 13}},
          .red_wall = {{10, 4, 7}, {22, 9, 10}, {32, 14, 13}},
          .ochre_wall = {{13, 10, 11}, {26, 19, 15}, {38, 29, 20}},
          .blue_wall = {{6, 9, 15}, {12, 17, 24}, {20, 26, 33}},
          .slate = {{6, 7, 13}, {16, 18, 27}},
          .brick = {{12, 5, 6}, {30, 14, 12}},
          .smoke = {{13, 15, 28}, {24, 26, 37}},
          .ice = {{10, 13, 28}, {30, 31, 44}},
          .stone = {{12, 13, 21}, {34, 34, 41}},
          .star_bright = {36, 38, 48},
          .star_bright_glint = {14, 16, 30},
          .mid_stars = false,
          .faint_stars = false,
          .moon_crater = {40, 40, 43},
          .moon_shade = {46, 46, 47},
          .moon_body = {54, 54, 51},
          .moon_bright = {60, 60, 56},
          .moon_halo64 = 14,
          .night_windows = false,
          .late_windows = false,
          .warmth64 = 0,
          .chapel_glow = {58, 42, 16},
      });
    case Hour::night:
      return build({
          .sky = {{2, 3, 13}, {5, 7, 21}, {9, 11, 26}, {13, 15, 30}},
          .snow = {{6, 8, 20}, {19, 22, 38}, {42, 46, 58}},
          .main_range = {{5, 6, 16}, {11, 13, 27}, {12, 12, 22}, {25, 27, 41}, {36, 38, 50}},
          .distant_range = {{10, 12, 26}, {15, 17, 31}, {20, 22, 35}},
          .foot_hills = {{3, 4, 12}, {9, 11, 24}, {9, 9, 18}, {22, 24, 39}, {32, 35, 49}},
          .weathered_timber = {32, 25, 20},
          .cream_trim = {47, 41, 35},
          .strand_plank = {28, 19, 16},
          .near_hills = {{3, 5, 12}, {8, 10, 19}},
          .fir = {{1, 4, 5}, {4, 9, 9}, {9, 16, 14}, {16, 24, 21}},
          .wood = {{4, 3, 5}, {11, 7, 8}, {20, 13, 11}},
          .red_wall = {{7, 3, 6}, {17, 7, 10}, {25, 11, 13}},
          .ochre_wall = {{9, 7, 10}, {20, 15, 15}, {30, 23, 19}},
          .blue_wall = {{4, 7, 12}, {9, 13, 20}, {16, 21, 28}},
          .slate = {{4, 5, 10}, {12, 14, 22}},
          .brick = {{9, 4, 5}, {24, 11, 10}},
          .smoke = {{9, 10, 22}, {19, 21, 32}},
          .ice = {{6, 8, 20}, {22, 23, 36}},
          .stone = {{8, 9, 16}, {27, 27, 35}},
          .star_bright = {52, 54, 60},
          .star_bright_glint = {18, 20, 34},
          .mid_stars = true,
          .faint_stars = false,
          .moon_crater = {44, 44, 47},
          .moon_shade = {52, 52, 52},
          .moon_body = {60, 60, 56},
          .moon_bright = {63, 63, 60},
          .moon_halo64 = 16,
          .night_windows = true,
          .late_windows = false,
          .warmth64 = 32,
          .chapel_glow = {61, 46, 18},
      });
    case Hour::late:
      break;
  }
  return build({
      .sky = {{1, 1, 8}, {2, 3, 14}, {5, 6, 19}, {8, 9, 22}},
      .snow = {{4, 5, 15}, {12, 16, 33}, {33, 37, 52}},
      .main_range = {{3, 4, 12}, {8, 9, 21}, {8, 8, 16}, {18, 20, 34}, {27, 29, 44}},
      .distant_range = {{6, 7, 19}, {10, 11, 24}, {14, 15, 28}},
      .foot_hills = {{2, 2, 9}, {6, 7, 18}, {6, 6, 13}, {15, 17, 31}, {23, 26, 41}},
      // Under the accent lamps in the deep night, when the strings are drawn: close to those
      // lamps' dark colours, so they show only once lit.
      .weathered_timber = {30, 23, 18},
      .cream_trim = {44, 38, 32},
      .strand_plank = {24, 16, 14},
      .near_hills = {{2, 3, 9}, {6, 8, 16}},
      .fir = {{1, 3, 4}, {3, 8, 8}, {8, 14, 13}, {14, 22, 19}},
      .wood = {{3, 2, 5}, {10, 6, 8}, {17, 11, 11}},
      .red_wall = {{5, 2, 6}, {14, 6, 10}, {21, 9, 13}},
      .ochre_wall = {{7, 6, 10}, {16, 12, 14}, {25, 19, 19}},
      .blue_wall = {{3, 5, 11}, {7, 10, 18}, {12, 16, 25}},
      .slate = {{2, 3, 9}, {9, 10, 19}},
      .brick = {{8, 3, 5}, {22, 10, 9}},
      .smoke = {{6, 7, 18}, {16, 18, 29}},
      .ice = {{4, 6, 16}, {18, 19, 32}},
      .stone = {{6, 7, 14}, {21, 22, 31}},
      .star_bright = {63, 63, 60},
      .star_bright_glint = {22, 24, 40},
      .mid_stars = true,
      .faint_stars = true,
      .moon_crater = {46, 46, 49},
      .moon_shade = {54, 54, 54},
      .moon_body = {62, 62, 58},
      .moon_bright = {63, 63, 62},
      .moon_halo64 = 18,
      .night_windows = true,
      .late_windows = true,
      .warmth64 = 64,
      .chapel_glow = {63, 50, 22},
  });
}

}  // namespace veldorin::art
