// How the painted scene meets the show's fixed parts: the band's edges, the light strings drawn
// over it, and the screen column the first picture cannot fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "colour_map.h"
#include "evening_palettes.h"
#include "landscape_picture.h"
#include "light_string_table.h"
#include "preview.h"
#include "scene_layout.h"
#include "shapes.h"
#include "village_picture.h"

namespace veldorin::art {
namespace {

bool in(int colour, const Ramp& r) {
  return colour >= r.first && colour <= r.last();
}
int distance(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A shade between two of a ramp's colours is flat colour over most of the step; only the seam
// in the middle of the step mixes the two, one pixel in two, never a screen of dots.
TEST(Ramps, PickPaintsFlatBandsAndMixesOnlyAtTheSeam) {
  const Ramp r{100, 4};
  struct Case {
    int level16;
    std::uint8_t even, odd;  // the colour on pixels with x + y even and odd
  } const cases[] = {
      {16, 101, 101},       // exactly a step
      {16 + 5, 101, 101},   // early in the step: still the lower colour
      {16 + 6, 101, 102},   // the seam
      {16 + 9, 101, 102},   //
      {16 + 10, 102, 102},  // past the seam: already the upper colour
      {-5, 100, 100},       // below the ramp
      {70, 103, 103},       // above the ramp
  };
  for (const Case& c : cases) {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(r.pick(c.level16, x, y), (x + y) % 2 == 0 ? c.even : c.odd)
            << "level16 " << c.level16 << " at " << x << "," << y;
      }
    }
  }
}

// For the 8 s before the scroll the screen's last column is black beside the first picture's
// last column, which must be near black in every hour for the edge not to show.
TEST(FirstPicture, ItsRightEdgeIsNearBlackBesideTheColumnItCannotFill) {
  const Canvas landscape = draw_landscape();
  ASSERT_EQ(landscape.right(), kScreenWidth - 2);
  for (Hour hour : {Hour::dusk, Hour::night, Hour::late}) {
    const Palette p = evening_palette(hour);
    for (int y = kBandTop; y <= kBandBottom; ++y) {
      EXPECT_LE(distance(p[landscape.at(landscape.right(), y)], Rgb{0, 0, 0}), 4)
          << "hour " << static_cast<int>(hour) << " row " << y;
    }
  }
}

// The band's top edge would cut the moon's halo and the smoke flat: both keep clear of it.
TEST(Pictures, MoonHaloAndSmokeStayClearOfTheBandsTopRows) {
  const Canvas village = draw_village(), landscape = draw_landscape();
  int halo = 0;
  for (const Canvas* picture : {&village, &landscape}) {
    for (int y = kBandTop; y <= kBandBottom; ++y) {
      for (int x = picture->left(); x <= picture->right(); ++x) {
        const int c = picture->at(x, y);
        const bool moon_or_smoke = in(c, ink::kMoon) || in(c, ink::kSmoke);
        if (y <= kBandTop + 1) {
          EXPECT_FALSE(moon_or_smoke) << x << "," << y;
        }
        if (c == ink::kMoon[5]) ++halo;
      }
    }
  }
  EXPECT_GT(halo, 100) << "the halo is there to be kept clear";
}

// Under every lamp pixel of the house strands lies what makes the lamp read right in the deep
// night, when the strings are drawn: the dark wire all along each strand's own line, bulbs and
// the glow that falls on it alike; off the wire, a roof strand's halo on a garland
// of its lit colour (so a lit strand is one line of bulbs, not a braid); a hanging strand's halo
// on a plank well lighter than the dark lamps (so unlit bulbs read one by one, not as a mesh);
// and the two accent lamps, light even when dark, on wood of nearly their dark colours (so they
// do not look lit while every other lamp is dark).
TEST(LightStrings, EachLampPixelLiesOnWhatItsColourNeeds) {
  const Canvas village = draw_village();
  Screen lamps(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  draw_light_strings(lamps);
  const Palette late = evening_palette(Hour::late);
  const Rgb green_halo{11, 15, 11}, dark_halo{2, 2, 3};
  std::vector<bool> wire(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, false);
  for (const LightString& s : kLightStrings) {
    if (s.colour >= 192 || (!s.beam && s.colour % 2 == 1)) continue;
    for (const Point& p : line_pixels({s.x1, s.y1}, {s.x2, s.y2}))
      wire[static_cast<std::size_t>(p.y) * kScreenWidth + p.x] = true;
  }
  int checked = 0;
  for (int y = kBandTop; y <= kBandBottom; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int lamp = lamps[static_cast<std::size_t>(y) * kScreenWidth + x];
      if (lamp == 0 || lamp >= 196) continue;  // the tree's lamps hang in its boughs
      const std::uint8_t under = village.at(x, y);
      const Rgb seen = late[under];
      ++checked;
      if (lamp == 192) {
        EXPECT_LE(distance(seen, {44, 38, 32}), 4) << x << "," << y;
      } else if (lamp == 194) {
        EXPECT_LE(distance(seen, {32, 22, 14}), 4) << x << "," << y;
      } else if (lamp == 195) {
        EXPECT_LE(distance(seen, {28, 24, 22}), 4) << x << "," << y;
      } else if (wire[static_cast<std::size_t>(y) * kScreenWidth + x] || lamp % 2 == 0) {
        EXPECT_EQ(under, ink::kInk) << "lamp " << lamp << " off the wire at " << x << "," << y;
      } else {
        const bool on_roof = (lamp - 177) % 4 == 2;  // 179, 183, 187: the green group
        if (on_roof) {
          EXPECT_LE(distance(seen, green_halo), 3) << "halo " << lamp << " at " << x << "," << y;
        } else {
          EXPECT_GE(distance(seen, dark_halo), 12) << "halo " << lamp << " at " << x << "," << y;
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

// Where the scroll joins the village's right edge to the valley's left edge, the snow runs on:
// the snow field starts on the same row on both sides, and below it each row has the same shade
// on both sides within one step, but for a glint of snow here and there.
TEST(Pictures, TheVillageAndTheValleyMeetOnOneBankOfSnow) {
  const Canvas village = draw_village(), landscape = draw_landscape();
  auto snow_top = [](const Canvas& c, int x) {
    int y = kBandTop + 40;
    while (y < kBandBottom && !in(c.at(x, y), ink::kSnow)) ++y;
    return y;
  };
  const int top = snow_top(landscape, 0);
  EXPECT_LE(std::abs(snow_top(village, village.right()) - top), 1);
  int rows = 0, apart = 0;
  for (int y = top + 2; y <= kBandBottom; ++y) {
    const int a = village.at(village.right(), y), b = landscape.at(0, y);
    if (!in(a, ink::kSnow) || !in(b, ink::kSnow)) continue;
    ++rows;
    if (std::abs(a - b) > 1) ++apart;
  }
  EXPECT_GE(rows, 25);
  EXPECT_LE(apart, 1);
}

}  // namespace
}  // namespace veldorin::art
