// The bytes of the five data files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"
#include "evening_palettes.h"

namespace veldorin::art {

using Bytes = std::vector<std::uint8_t>;

// A picture file: the marker 0xFD, segment and offset (0: the data comes from no memory of
// ours), the data length, then the data.
Bytes picture_file(const Bytes& data);
// One image block of the whole canvas, 8 bits a pixel, stored bottom row first.
Bytes image_block(const Canvas& canvas, int left, int width);
// The second picture as its 160 strips back to back, strip 0 being the rightmost pair of
// columns.
Bytes strip_blocks(const Canvas& band);
// Six unused header bytes (0), then 256 entries of red, green, blue as signed 16-bit
// little-endian numbers.
Bytes palette_file(const Palette& palette);

struct DataFile {
  std::string name;
  Bytes bytes;
};
// The five files, drawn afresh.
std::vector<DataFile> make_data_files();

}  // namespace veldorin::art
