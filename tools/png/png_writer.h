// Writes 8-bit RGB pictures as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veldorin::png {

// rgb holds width * height * 3 bytes, row by row from the top. False when the file cannot be
// written.
bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgb);

}  // namespace veldorin::png
