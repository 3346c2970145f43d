// Turning the caller's coordinates into screen pixels, shared by the point, line and block
// operations.
#pragma once

#include <cstdint>

namespace veldorin {

struct PixelPoint {
  int x = 0;
  int y = 0;
};

// "Illegal function call" unless the 320 x 200 mode is in force.
void require_graphics_mode();

// The pixel a point names: itself offset by the clipping rectangle's corner, or through the
// logical window when one is set. Each coordinate is the low 16 bits of the result, so it lies in
// -32768..32767 whatever the window's scale.
PixelPoint to_pixel(std::int16_t x, std::int16_t y);

// Whether the rows of a block follow one another downward on the screen: without a window, or
// with a window whose y axis points down.
bool block_rows_go_down();

}  // namespace veldorin
