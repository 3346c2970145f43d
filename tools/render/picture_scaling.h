// Nearest-neighbour scaling of the screen to the picture size of the video and the frames.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture_shape.h"
#include "platform/host.h"

namespace veldorin::render {

// The 64000 colour indexes of a screen (row by row from the top) as shape.width() x
// shape.height() indexes.
void scale_indexes(const std::uint8_t* screen, const PictureShape& shape,
                   std::vector<std::uint8_t>& out);

// The 256 colour registers (6-bit red, green, blue) as 8-bit red, green, blue bytes; all black
// without registers.
std::array<std::uint8_t, 256 * 3> palette_of(const std::array<std::uint8_t, 3>* registers);

// An uncompressed 8-bit BMP picture of `indexes` (width x height, row by row from the top) with
// `palette` as its colour table: a stream of these carries exact palette pictures to ffmpeg.
void indexed_bmp(const std::vector<std::uint8_t>& indexes, int width, int height,
                 const std::array<std::uint8_t, 256 * 3>& palette, std::vector<std::uint8_t>& out);

}  // namespace veldorin::render
