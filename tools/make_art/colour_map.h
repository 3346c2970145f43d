// Which colour index paints which material. Both pictures share one map; the three palette
// files give every index its colour for each hour of the evening.
//
// Kept free: 0 (black: the screen around the band, and the one colour the band touch-up
// replaces), 176..211 (the lamps of the light strings) and 255 (the caption).
#pragma once

#include <cstdint>

#include "shapes.h"

namespace veldorin::art::ink {

// The band touch-up turns colour 0 of screen columns 250..319 into this colour. The chapel at
// the right is painted with colour 0 in its windows, so they are dark while the panorama
// scrolls and light up the moment it stops.
inline constexpr std::uint8_t kTouchUpGlow = 7;
inline constexpr std::uint8_t kUnlitChapelWindow = 0;

inline constexpr std::uint8_t kInk = 1;  // the darkest outline, a blue-black

inline constexpr Ramp kStarBright{24, 2};  // seen from dusk on: core, glint
inline constexpr Ramp kStarMid{26, 2};     // come out when night falls
inline constexpr Ramp kStarFaint{28, 2};   // only in the deep night
inline constexpr Ramp kMoon{30, 6};        // crater, shade, body, bright, inner halo, outer halo
inline constexpr Ramp kSnow{36, 16};       // deep shadow (0) to moonlit crest (15)
// The main range: rock in shade, snow in shade, rock in the moonlight, moonlit snow, the
// brightest snow on crests and spurs, and the haze of the valley its foot fades into.
inline constexpr Ramp kFarHills{52, 6};
inline constexpr std::uint8_t kFarHillsThinHaze = 3;  // the mist's thin upper edge on them
// The foothills in front of the main range, nearest of the three planes: darker, with more
// contrast between rock and snow; shade rock, shade snow, lit rock, lit snow, bright snow, the
// mist in the valley before them and its thin edge.
inline constexpr Ramp kFootHills{17, 7};
inline constexpr Ramp kNearHills{58, 6};
inline constexpr Ramp kFir{64, 8};
// Boards from the darkest seam to moonlit plank (0..5), then two light finishes: weathered
// timber (6) and cream-painted trim (7), laid under the two accent lamps whose dark colours are
// light, so that those lamps sink into the wood they hang on until they are lit; and the plank
// the red strands hang on (8), light enough that their dark bulbs stand out on it one by one.
inline constexpr Ramp kWood{8, 9};
inline constexpr int kWeatheredTimber = 6, kCreamTrim = 7, kStrandPlank = 8;
inline constexpr Ramp kRedWall{78, 6};
inline constexpr Ramp kOchreWall{84, 6};
inline constexpr Ramp kBlueWall{90, 6};
inline constexpr Ramp kSlate{96, 4};
inline constexpr Ramp kBrick{100, 4};
inline constexpr Ramp kSmoke{104, 3};
// Three groups of windows that light up in turn: glass edge, glass, bright glass, hot core,
// then two shades of snow lit by the window (equal to snow shades while the window is dark).
inline constexpr Ramp kWindowDusk{107, 6};   // lit from the start
inline constexpr Ramp kWindowNight{113, 6};  // lit when night falls
inline constexpr Ramp kWindowLate{119, 6};   // lit in the deep night
inline constexpr Ramp kBerry{125, 2};
inline constexpr std::uint8_t kCarrot = 127;
inline constexpr std::uint8_t kCoal = 128;
inline constexpr Ramp kIce{129, 6};
inline constexpr Ramp kStone{135, 6};
inline constexpr Ramp kLantern{141, 2};
// The distant range, nearly the colour of the sky: shade, lit snow, bright snow, haze.
inline constexpr Ramp kDistantRange{143, 4};
inline constexpr std::uint8_t kDistantThinHaze = 2;
// The sky from the zenith (0) to the horizon (27): enough steps that the afterglow low over
// the mountains blends into the blue above it in a fine pattern.
inline constexpr Ramp kSky{147, 28};

// Indexes of the window ramps.
inline constexpr int kGlassEdge = 0, kGlass = 1, kGlassBright = 2, kGlassCore = 3,
                     kSnowGlowStrong = 4, kSnowGlowWeak = 5;
// The snow shade both glow colours stand in for while their window is dark: the shade of the
// snow in the houses' shadow, where the windows throw their light.
inline constexpr int kHouseShadowSnowLevel = 9;

inline constexpr Ramp kAllRamps[] = {kSky,
                                     kStarBright,
                                     kStarMid,
                                     kStarFaint,
                                     kMoon,
                                     kSnow,
                                     kFarHills,
                                     kNearHills,
                                     kFir,
                                     kWood,
                                     kRedWall,
                                     kOchreWall,
                                     kBlueWall,
                                     kSlate,
                                     kBrick,
                                     kSmoke,
                                     kWindowDusk,
                                     kWindowNight,
                                     kWindowLate,
                                     kBerry,
                                     kIce,
                                     kStone,
                                     kLantern,
                                     kDistantRange,
                                     {kCarrot, 1},
                                     {kCoal, 1},
                                     {kInk, 1},
                                     kFootHills,
                                     {kFarHillsThinHaze, 1},
                                     {kDistantThinHaze, 1}};

// No two materials share a colour, and none takes a reserved one or colour 7.
constexpr bool ramps_keep_apart() {
  for (const Ramp& a : kAllRamps) {
    const int a_last = a.first + a.count - 1;
    if (a.first <= kTouchUpGlow && a_last >= kTouchUpGlow) return false;
    if (a.first == 0 || a_last >= 176) return false;
    for (const Ramp& b : kAllRamps) {
      if (&a == &b) continue;
      const int b_last = b.first + b.count - 1;
      if (a.first <= b_last && b.first <= a_last) return false;
    }
  }
  return true;
}
static_assert(ramps_keep_apart());

}  // namespace veldorin::art::ink
