// Coordinates, points and patterned lines on the screen.
#pragma once

#include <cstdint>

namespace veldorin {

// The window with corners (x1, y1) and (x2, y2) in either order; y_down = 0 makes y point up.
void set_window(float x1, float y1, float x2, float y2, std::int16_t y_down);
void reset_window();

void put_pixel(std::int16_t x, std::int16_t y, std::int16_t colour);
// The colour index at (x, y), or -1 outside the clipping rectangle.
std::int16_t get_pixel(std::int16_t x, std::int16_t y);

// colour -1 means the foreground colour; style is read from bit 15 down; shape 0 is a line.
void draw_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
               std::int16_t colour, std::uint16_t style, std::int16_t shape);

}  // namespace veldorin
