// The icon at the larger sizes, drawn from shapes at each size rather than scaled from another.
#pragma once

#include <cstdint>
#include <vector>

namespace veldorin::art {

// The icon at SIZE pixels square as RGBA bytes, row by row from the top: the same tree, star,
// bulbs and snow as the pixel-drawn sizes, each pixel the mean of a grid of samples.
std::vector<std::uint8_t> drawn_icon(int size);

}  // namespace veldorin::art
