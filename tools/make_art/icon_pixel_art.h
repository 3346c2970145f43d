// The two smallest sizes of the icon, drawn pixel by pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace veldorin::art {

// The hand-drawn icon at SIZE pixels as RGBA bytes, or nothing for a size drawn from shapes.
std::optional<std::vector<std::uint8_t>> pixel_art_icon(int size);

}  // namespace veldorin::art
