// A colour as the show keeps it: three signed 16-bit components of 6-bit value (0..63), and 256
// of them indexed like the colour registers.
#pragma once

#include <array>
#include <cstdint>

namespace veldorin {

struct RgbEntry {
  std::int16_t r = 0;
  std::int16_t g = 0;
  std::int16_t b = 0;
  friend bool operator==(const RgbEntry&, const RgbEntry&) = default;
};

using PaletteSet = std::array<RgbEntry, 256>;

}  // namespace veldorin
