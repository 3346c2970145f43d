// The screen at its own size, one 32-bit pixel for each screen pixel, as a texture holds it. Each
// frame gives the band of rows from the first whose look changed to the last, and the band is
// drawn whole: a texture's memory handed out for a band is written, not read.
#pragma once

#include <cstdint>

#include "platform/sdl/changed_rows.h"
#include "platform/sdl/picture_painter.h"

namespace veldorin::platform {

class ScreenTexels {
 public:
  // Takes the next frame (320 x 200 indexes, row by row from the top): the band of rows to draw,
  // count 0 when none looks different. All of them for the first frame and after forget().
  RowSpan take(const std::uint8_t* pixels, const ColourRegisterValues& registers);
  void forget() { changed_.forget(); }

  // Draws every row of `band` of the frame taken last into `target`, the band's first row, with
  // rows `pitch_bytes` apart.
  void paint(RowSpan band, const PixelFormat32& format, std::uint8_t* target, int pitch_bytes);

 private:
  ChangedRows changed_;
};

}  // namespace veldorin::platform
