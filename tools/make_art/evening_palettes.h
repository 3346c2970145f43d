// The three colour sets of the evening. The scene first appears and scrolls in at dusk; the
// cross-fades then deepen the night while window after window lights up.
#pragma once

#include <array>
#include <cstdint>

namespace veldorin::art {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, 256>;

enum class Hour { dusk = 1, night = 2, late = 3 };

// Components 0..63; colour 0 is black; the lamp entries hold the lamps' dark colours.
Palette evening_palette(Hour hour);

// a blended toward b by weight/64, rounded to nearest.
Rgb mix(Rgb a, Rgb b, int weight64);

}  // namespace veldorin::art
