// The program's icon: a square of the finished scene, its strings of lights lit, at the sizes
// desktops ask for.
#pragma once

#include <string>
#include <vector>

namespace veldorin::art {

inline const std::vector<int> ICON_SIZES_PX = {16, 32, 48, 64, 128, 256};

// Writes DIR/NxN/apps/veldorin.png for every size, as the hicolor icon theme lays them out.
// False on the first file that cannot be written.
bool write_icons(const std::string& dir);

}  // namespace veldorin::art
