// The size of the pictures a video or a folder of frames shows the screen at: every screen pixel
// a block of whole output pixels (nearest neighbour, sharp edges), 1.2 times as tall as wide as
// the display showed it, so that 320 x 200 fills a 4:3 picture.
#pragma once

namespace veldorin::render {

inline constexpr int SCREEN_WIDTH = 320;
inline constexpr int SCREEN_HEIGHT = 200;
inline constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

struct PictureShape {
  int scale = 4;
  bool square_pixels = false;

  // Both even for every scale, as H.264 and VP9 in 4:2:0 need.
  int width() const { return SCREEN_WIDTH * scale; }
  int height() const { return (square_pixels ? SCREEN_HEIGHT : SCREEN_HEIGHT * 6 / 5) * scale; }

  // The screen row under the centre of picture row `y`: with the 1.2 stretch the rows take 1.2
  // times the scale each, as whole rows, so that some are one output row taller than others.
  int screen_row(int y) const { return (2 * y + 1) * SCREEN_HEIGHT / (2 * height()); }
};

}  // namespace veldorin::render
