// Coordinates, points and patterned lines on the screen.
#pragma once

#include <cstdint>

namespace veldorin {

inline constexpr std::int16_t SHAPE_LINE = 0;
inline constexpr std::int16_t SHAPE_BOX = 1;         // the outline of the rectangle P1-P2
inline constexpr std::int16_t SHAPE_FILLED_BOX = 2;  // the whole rectangle, style not used
inline constexpr std::uint16_t SOLID_STYLE = 0xFFFF;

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
