#include "display/lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "display/coordinates.h"
#include "display/line_clip.h"
#include "display/screen.h"
#include "host/errors.h"

namespace veldorin {
namespace {

std::uint8_t* pixel_at(int x, int y) {
  return frame_buffer().pixels.data() + static_cast<std::ptrdiff_t>(y) * SCREEN_WIDTH + x;
}

bool inside_clip(PixelPoint p) {
  const ClipRect& c = screen_state().clip;
  return p.x >= c.left && p.x <= c.right && p.y >= c.top && p.y <= c.bottom;
}

std::uint8_t line_colour(std::int16_t colour) {
  if (colour == -1) colour = screen_state().foreground;
  return static_cast<std::uint8_t>(colour & 0xFF);
}

void move_graphics_cursor(PixelPoint p) {
  screen_state().cursor_x = p.x;
  screen_state().cursor_y = p.y;
}

// The pattern bit for pixel k of a run: bit 15 for the first, wrapping after 16 pixels.
bool style_bit(std::uint16_t style, int k) {
  return ((style >> (15 - (k & 15))) & 1) != 0;
}

// Steps a clipped segment whose ends both lie inside. The major axis advances every pixel; the
// minor one as soon as the exact line is a quarter pixel or more beyond the current pixel, which
// the error term tracks in quarters.
void step_segment(PixelPoint p1, PixelPoint p2, std::uint8_t colour, std::uint16_t style) {
  if (style == SOLID_STYLE && p1.y == p2.y) {
    const int from = std::min(p1.x, p2.x);
    std::memset(pixel_at(from, p1.y), colour, static_cast<std::size_t>(std::abs(p2.x - p1.x) + 1));
    return;
  }
  const PixelPoint start = p2.x < p1.x ? p2 : p1;
  const PixelPoint end = p2.x < p1.x ? p1 : p2;
  const int dx = end.x - start.x;
  const int dy = std::abs(end.y - start.y);
  const int y_step = end.y < start.y ? -1 : 1;
  std::uint8_t* p = pixel_at(start.x, start.y);
  const std::ptrdiff_t row_step = y_step * SCREEN_WIDTH;
  const bool x_major = dx > dy;
  const int major = x_major ? dx : dy;
  const int minor = x_major ? dy : dx;
  const std::ptrdiff_t major_step = x_major ? 1 : row_step;
  const std::ptrdiff_t minor_step = x_major ? row_step : 1;
  int error = 4 * minor - major;
  std::uint16_t pattern = style;
  for (int k = 0;; ++k) {
    if (pattern & 0x8000) *p = colour;
    if (k == major) break;  // the pointer never steps past the last pixel, off the screen
    pattern = static_cast<std::uint16_t>((pattern << 1) | (pattern >> 15));
    if (error < 0) {
      error += 4 * minor;
      p += major_step;
    } else {
      error += 4 * (minor - major);
      p += major_step + minor_step;
    }
  }
}

// One side of a box: pixel k lies k steps from (x, y) along x or y; only the part inside the
// clipping rectangle is set.
void box_side(int x, int y, int length, bool along_x, std::uint8_t colour, std::uint16_t style) {
  const ClipRect& c = screen_state().clip;
  if (along_x ? (y < c.top || y > c.bottom) : (x < c.left || x > c.right)) return;
  const int origin = along_x ? x : y;
  const int first = std::max(origin, along_x ? c.left : c.top);
  const int last = std::min(origin + length - 1, along_x ? c.right : c.bottom);
  for (int v = first; v <= last; ++v) {
    if (!style_bit(style, v - origin)) continue;
    *(along_x ? pixel_at(v, y) : pixel_at(x, v)) = colour;
  }
}

void draw_box(PixelPoint p1, PixelPoint p2, std::uint8_t colour, std::uint16_t style, bool filled) {
  const int x0 = std::min(p1.x, p2.x), x1 = std::max(p1.x, p2.x);
  const int y0 = std::min(p1.y, p2.y), y1 = std::max(p1.y, p2.y);
  if (filled) {
    const ClipRect& c = screen_state().clip;
    const int left = std::max(x0, c.left), right = std::min(x1, c.right);
    if (left > right) return;
    for (int y = std::max(y0, c.top); y <= std::min(y1, c.bottom); ++y) {
      std::memset(pixel_at(left, y), colour, static_cast<std::size_t>(right - left + 1));
    }
    return;
  }
  const int width = x1 - x0 + 1, height = y1 - y0 + 1;
  box_side(x0, y0, width, true, colour, style);
  box_side(x0, y1, width, true, colour, style);
  box_side(x0, y0, height, false, colour, style);
  box_side(x1, y0, height, false, colour, style);
}

}  // namespace

void set_window(float x1, float y1, float x2, float y2, std::int16_t y_down) {
  require_graphics_mode();
  if (x1 == x2 || y1 == y2) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  // A window edge that is not a number or infinite maps no point anywhere.
  for (float v : {x1, y1, x2, y2}) {
    if (!std::isfinite(v)) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  }
  ScreenState& s = screen_state();
  LogicalWindow w;
  w.active = true;
  w.y_down = y_down != 0;
  w.x_min = std::min(x1, x2);
  w.x_max = std::max(x1, x2);
  w.y_min = std::min(y1, y2);
  w.y_max = std::max(y1, y2);
  w.x_scale = (s.clip.right - s.clip.left) / (w.x_max - w.x_min);
  w.y_scale = (s.clip.bottom - s.clip.top) / (w.y_max - w.y_min);
  s.window = w;
}

void reset_window() {
  require_graphics_mode();
  screen_state().window.active = false;
}

void put_pixel(std::int16_t x, std::int16_t y, std::int16_t colour) {
  require_graphics_mode();
  const PixelPoint p = to_pixel(x, y);
  move_graphics_cursor(p);
  if (inside_clip(p)) *pixel_at(p.x, p.y) = static_cast<std::uint8_t>(colour & 0xFF);
}

std::int16_t get_pixel(std::int16_t x, std::int16_t y) {
  require_graphics_mode();
  const PixelPoint p = to_pixel(x, y);
  if (!inside_clip(p)) return -1;
  return *pixel_at(p.x, p.y);
}

void draw_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
               std::int16_t colour, std::uint16_t style, std::int16_t shape) {
  require_graphics_mode();
  if (shape != SHAPE_LINE && shape != SHAPE_BOX && shape != SHAPE_FILLED_BOX) {
    raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  }
  PixelPoint p1 = to_pixel(x1, y1);
  PixelPoint p2 = to_pixel(x2, y2);
  move_graphics_cursor(p2);
  const std::uint8_t index = line_colour(colour);
  if (shape != SHAPE_LINE) {
    draw_box(p1, p2, index, style, shape == SHAPE_FILLED_BOX);
    return;
  }
  if (!clip_segment(p1, p2, screen_state().clip)) return;
  step_segment(p1, p2, index, style);
}

}  // namespace veldorin
