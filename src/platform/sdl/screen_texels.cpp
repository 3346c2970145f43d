#include "platform/sdl/screen_texels.h"

#include <cstring>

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
  const PixelColours colours = colours_in(changed_.registers(), format);
  const std::uint8_t* from = changed_.pixels() + band.first * SCREEN_WIDTH;
  const std::uint32_t* before = nullptr;
  for (int y = 0; y < band.count; ++y, from += SCREEN_WIDTH) {
    auto* to =
        reinterpret_cast<std::uint32_t*>(target + static_cast<std::ptrdiff_t>(y) * pitch_bytes);
    // Neighbouring rows are often alike (the sky, the black above and below the band): a copy of
    // the row drawn before costs less than looking its colours up again.
    if (before != nullptr && std::memcmp(from - SCREEN_WIDTH, from, SCREEN_WIDTH) == 0) {
      std::memcpy(to, before, SCREEN_WIDTH * sizeof(std::uint32_t));
    } else {
      for (int x = 0; x < SCREEN_WIDTH; ++x) to[x] = colours[from[x]];
    }
    before = to;
  }
}

}  // namespace veldorin::platform
