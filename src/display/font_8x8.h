// The 8 x 8 font of the graphics screen's text cells.
#pragma once

#include <cstdint>

namespace veldorin {

inline constexpr int FONT_CELL_PIXELS = 8;
inline constexpr unsigned char FONT_FIRST_CODE = 32;
inline constexpr unsigned char FONT_LAST_CODE = 126;

// The eight rows of a character's glyph, top row first; in each row bit 7 is the leftmost pixel.
// nullptr for a code without a glyph (outside 32..126).
const std::uint8_t* glyph_rows(unsigned char code);

}  // namespace veldorin
