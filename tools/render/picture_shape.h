// The size of the pictures a video or a folder of frames shows the screen at: every screen pixel
// a block of whole output pixels (nearest neighbour, sharp edges), 1.2 times as tall as wide as
// the display showed it, so that 320 x 200 fills a 4:3 picture. A picture may show only the band
// of rows where the scene stands, at the same shape of pixel.
#pragma once

#include "platform/host.h"

namespace veldorin::render {

using platform::SCREEN_HEIGHT;
using platform::SCREEN_PIXELS;
using platform::SCREEN_WIDTH;

// The scene's pictures stand in rows 50 to 149 and the caption in rows 96 to 103; above and below
// the band the screen stays black for the whole show.
inline constexpr int BAND_FIRST_ROW = 50;
inline constexpr int BAND_ROWS = 100;

struct PictureShape {
  int scale = 4;
  bool square_pixels = false;
  // The screen rows shown: all of them, or the band.
  int first_row = 0;
  int rows = SCREEN_HEIGHT;

  // Both even for every scale and both kinds of rows, as H.264 and VP9 in 4:2:0 need.
  int width() const { return SCREEN_WIDTH * scale; }
  int height() const { return (square_pixels ? rows : rows * 6 / 5) * scale; }

  // The screen row under the centre of picture row `y`: with the 1.2 stretch the rows take 1.2
  // times the scale each, as whole rows, so that some are one output row taller than others.
  int screen_row(int y) const { return first_row + (2 * y + 1) * rows / (2 * height()); }
};

}  // namespace veldorin::render
