/*
 * Turns pixel rows in memory into a PNG file through libpng. Both public writers pass a shared row
 * writer their bytes per row and a callback that fills in the header. It runs the callback before
 * the header goes out and the rows follow, so format, palette and compression must all be settled
 * there.
 */
#include "png_writer.h"

#include <png.h>

#include <cstdio>
#include <functional>

namespace veldorin::png {
namespace {

// One picture written row by row; `describe` sets the header and what goes with it.
bool write_rows(const std::string& path, int height, std::size_t row_bytes,
                const std::uint8_t* rows,
                const std::function<void(png_structp, png_infop)>& describe) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png != nullptr && info != nullptr;
  // A libpng error anywhere below jumps back here with a nonzero value and lands in the else
  // branch. The jump runs no destructors, so the callbacks keep only plain data in their locals.
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    describe(png, info);
    png_write_info(png, info);
    // The offset is computed in size_t: at 320 RGB pixels a row is 960 bytes, and row 2 starts at
    // byte 1920.
    for (int y = 0; y < height; ++y)
      png_write_row(png, rows + static_cast<std::size_t>(y) * row_bytes);
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // Closing comes first in the test so that it also happens after an error; it flushes buffered
  // bytes, so a full disk may show up only here.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgb) {
  return write_rows(path, height, static_cast<std::size_t>(width) * 3, rgb.data(),
                    [&](png_structp png, png_infop info) {
                      png_set_IHDR(png, info, static_cast<png_uint_32>(width),
                                   static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                                   PNG_FILTER_TYPE_DEFAULT);
                    });
}

bool write_indexed_png(const std::string& path, int width, int height,
                       const std::vector<std::uint8_t>& indexes,
                       const std::array<std::uint8_t, 256 * 3>& palette, bool fast) {
  return write_rows(path, height, static_cast<std::size_t>(width), indexes.data(),
                    [&](png_structp png, png_infop info) {
                      png_set_IHDR(png, info, static_cast<png_uint_32>(width),
                                   static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
                                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                                   PNG_FILTER_TYPE_DEFAULT);
                      png_color colours[256];
                      for (int i = 0; i < 256; ++i) {
                        colours[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
                      }
                      // libpng takes its own copy, so the local array may go out of scope before
                      // the header is written.
                      png_set_PLTE(png, info, colours, 256);
                      // Indexes compress best unfiltered.
                      png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
                      // Level 1 is zlib's quickest; the decoded pixels stay the same.
                      if (fast) png_set_compression_level(png, 1);
                    });
}

}  // namespace veldorin::png
