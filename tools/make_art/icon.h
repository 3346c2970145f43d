// The icon: a lit fir tree with its star on a tile of night sky over snow, as a silhouette that
// reads at every size desktops ask for. The two smallest sizes are drawn pixel by pixel (a shape
// scaled down to 16 or 32 pixels blurs into a blot); the larger ones are drawn from the same
// shapes at their own size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veldorin::art {

inline const std::vector<int> ICON_SIZES_PX = {16, 32, 48, 64, 128, 256};

// The icon at SIZE pixels square as red, green, blue and alpha bytes, row by row from the top.
std::vector<std::uint8_t> icon_rgba(int size);

// Writes DIR/NxN/apps/veldorin.png for every size, as the hicolor icon theme lays them out.
// False on the first file that cannot be written.
bool write_icons(const std::string& dir);

}  // namespace veldorin::art
