// The icon's colours, shared by the pixel-drawn sizes and the ones drawn from shapes, so that
// every size shows the same tree.
#pragma once

#include <cstdint>

namespace veldorin::art {

struct IconColour {
  std::uint8_t r, g, b, a;
};

inline constexpr IconColour ICON_CLEAR = {0, 0, 0, 0};
inline constexpr IconColour ICON_SKY_TOP = {16, 24, 58, 255};
inline constexpr IconColour ICON_SKY_LOW = {24, 36, 80, 255};
inline constexpr IconColour ICON_SKY_STAR = {230, 236, 255, 255};
inline constexpr IconColour ICON_STAR = {255, 214, 72, 255};
inline constexpr IconColour ICON_TREE_LIT = {44, 140, 72, 255};
inline constexpr IconColour ICON_TREE_SHADE = {22, 92, 50, 255};
inline constexpr IconColour ICON_BULB_RED = {240, 56, 56, 255};
inline constexpr IconColour ICON_BULB_YELLOW = {255, 224, 96, 255};
inline constexpr IconColour ICON_BULB_BLUE = {90, 176, 255, 255};
inline constexpr IconColour ICON_TRUNK = {110, 70, 40, 255};
inline constexpr IconColour ICON_SNOW = {232, 238, 252, 255};
inline constexpr IconColour ICON_SNOW_SHADOW = {170, 186, 222, 255};

// The colour of a letter of the pixel-drawn sizes; an unknown letter is clear.
constexpr IconColour icon_colour(char letter) {
  switch (letter) {
    case 'N':
      return ICON_SKY_TOP;
    case 'w':
      return ICON_SKY_STAR;
    case '*':
      return ICON_STAR;
    case 'G':
      return ICON_TREE_LIT;
    case 'D':
      return ICON_TREE_SHADE;
    case 'r':
      return ICON_BULB_RED;
    case 'y':
      return ICON_BULB_YELLOW;
    case 'b':
      return ICON_BULB_BLUE;
    case 'T':
      return ICON_TRUNK;
    case 'S':
      return ICON_SNOW;
    case 's':
      return ICON_SNOW_SHADOW;
    default:
      return ICON_CLEAR;
  }
}

}  // namespace veldorin::art
