/*
 * Builds palette pictures in memory from a screen of colour indexes. scale_indexes enlarges the
 * indexes without touching colours, palette_of widens the colour registers, and indexed_bmp joins
 * the two results into one BMP. VideoWriter runs this chain for the GIF frames it keeps; the
 * output vectors belong to the caller, so their storage can serve again for the next frame.
 */
#include "picture_scaling.h"

#include <cstring>

namespace veldorin::render {

void scale_indexes(const std::uint8_t* screen, const PictureShape& shape,
                   std::vector<std::uint8_t>& out) {
  const int width = shape.width(), height = shape.height(), scale = shape.scale;
  out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // No screen row is -1, so picture row 0 is always built from the screen and the copy below never
  // reaches before the buffer.
  int made_from = -1;  // the screen row the previous picture row shows
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    const int from = shape.screen_row(y);
    // A picture row showing the same screen row as the one above is copied whole. At scale 4 with
    // the 1.2 stretch, picture rows 0 to 4 show screen row 0 and 5 to 9 show row 1, but only 10 to
    // 13 show row 2.
    if (from == made_from) {
      std::memcpy(row, row - width, static_cast<std::size_t>(width));
      continue;
    }
    made_from = from;
    const std::uint8_t* source = screen + static_cast<std::size_t>(from) * SCREEN_WIDTH;
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      std::memset(row + x * scale, source[x], static_cast<std::size_t>(scale));
    }
  }
}

std::array<std::uint8_t, 256 * 3> palette_of(const std::array<std::uint8_t, 3>* registers) {
  std::array<std::uint8_t, 256 * 3> palette{};
  if (registers == nullptr) return palette;
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      palette[static_cast<std::size_t>(i * 3 + c)] = platform::expand_component(registers[i][c]);
    }
  }
  return palette;
}

void indexed_bmp(const std::vector<std::uint8_t>& indexes, int width, int height,
                 const std::array<std::uint8_t, 256 * 3>& palette, std::vector<std::uint8_t>& out) {
  constexpr std::size_t HEADERS = 14 + 40, TABLE = 256 * 4;
  // Rows are padded to whole 4-byte words.
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
  // A width of 321 would give a stride of 324; the widths of PictureShape are multiples of 320 and
  // need no padding.
  const std::size_t pixels = stride * static_cast<std::size_t>(height);
  // Zeroing everything also clears what an earlier picture left, so the header fields not set
  // below and the row padding are 0.
  out.assign(HEADERS + TABLE + pixels, 0);
  // Writes the low byte first on any machine: the pixel offset 1078 (0x436) becomes 36 04 00 00.
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      out[at + static_cast<std::size_t>(i)] = (value >> (8 * i)) & 0xFF;
  };
  out[0] = 'B';
  out[1] = 'M';
  put(2, static_cast<std::uint32_t>(out.size()), 4);
  put(10, HEADERS + TABLE, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);  // positive: the bottom row first
  put(26, 1, 2);                                   // one plane
  put(28, 8, 2);                                   // bits a pixel
  put(34, static_cast<std::uint32_t>(pixels), 4);
  put(38, 2835, 4);  // 72 dots an inch, both ways
  put(42, 2835, 4);
  put(46, 256, 4);  // colours in the table
  for (std::size_t i = 0; i < 256; ++i) {
    // Blue, green, red, and a fourth byte that ffmpeg reads as opacity: fully opaque.
    out[HEADERS + i * 4] = palette[i * 3 + 2];
    out[HEADERS + i * 4 + 1] = palette[i * 3 + 1];
    out[HEADERS + i * 4 + 2] = palette[i * 3];
    out[HEADERS + i * 4 + 3] = 0xFF;
  }
  for (int y = 0; y < height; ++y) {
    // The top row goes last, to match the positive height. `indexes` must hold at least width x
    // height bytes.
    std::memcpy(out.data() + HEADERS + TABLE + stride * static_cast<std::size_t>(height - 1 - y),
                indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                static_cast<std::size_t>(width));
  }
}

}  // namespace veldorin::render
