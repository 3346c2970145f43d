#include "platform/sdl/screen_texels.h"

namespace veldorin::platform {

RowSpan ScreenTexels::take(const std::uint8_t* pixels, const ColourRegisterValues& registers) {
  const ScreenRows rows = changed_.take(pixels, registers);
  if (rows.none()) return {};
  int first = 0;
  while (!rows.test(static_cast<std::size_t>(first))) ++first;
  int last = SCREEN_HEIGHT - 1;
  while (!rows.test(static_cast<std::size_t>(last))) --last;
  return {first, last - first + 1};
}

void ScreenTexels::paint(RowSpan band, const PixelFormat32& format, std::uint8_t* target,
                         int pitch_bytes) {
  if (band.count <= 0 || !changed_.has_frame()) return;
  ScreenRows rows;
  for (int y = band.first; y < band.first + band.count; ++y) rows.set(static_cast<std::size_t>(y));
  painter_.paint(changed_.pixels(), colours_in(changed_.registers(), format), rows, target,
                 pitch_bytes, band.first);
}

}  // namespace veldorin::platform
