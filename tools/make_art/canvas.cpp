/*
 * Pixels lie row by row in one vector, and both accessors subtract the canvas origin after the
 * bounds check: with left 0, top 50 and width 320, (3, 52) is element 643.
 */
#include "canvas.h"

namespace veldorin::art {

Canvas::Canvas(int left, int top, int width, int height, std::uint8_t fill)
    : left_(left),
      top_(top),
      width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * height, fill) {}

std::uint8_t Canvas::at(int x, int y) const {
  if (!contains(x, y)) return 0;
  return pixels_[static_cast<std::size_t>(y - top_) * width_ + (x - left_)];
}

void Canvas::set(int x, int y, std::uint8_t colour) {
  if (!contains(x, y)) return;
  pixels_[static_cast<std::size_t>(y - top_) * width_ + (x - left_)] = colour;
}

}  // namespace veldorin::art
