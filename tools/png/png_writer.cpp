/*
 * Encodes pixel buffers as PNG in memory through libpng and, for the write functions, puts the
 * finished bytes in a file. The encode functions differ in their row width and in the callback
 * that describes the header; encode_rows owns the libpng structs and the error text, and
 * write_all_rows makes the writing calls in the order libpng needs. Encoding is complete before a
 * file is opened, so a picture that cannot be encoded leaves an existing file as it was.
 */
#include "png_writer.h"

#include <png.h>

#include <cstdio>
#include <functional>

namespace veldorin::png {
namespace {

// Reaches the callbacks as both the io pointer and the error pointer. It lives on the stack of
// encode_rows, so the png struct must be destroyed before that function returns.
struct Encoding {
  std::vector<std::uint8_t>* out;
  std::string error;
};

void append(png_structp png, png_bytep data, png_size_t size) {
  auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
  encoding->out->insert(encoding->out->end(), data, data + size);
}

// Given null instead, libpng would use its own flush, which takes the io pointer for a FILE.
void no_flush(png_structp) {}

// The library's messages are kept for the caller's one line, never printed.
void keep_error(png_structp png, png_const_charp message) {
  auto* encoding = static_cast<Encoding*>(png_get_error_ptr(png));
  encoding->error = message != nullptr ? message : "the picture could not be made";
  // An error handler must not return to libpng; this jump lands at the setjmp in write_all_rows,
  // which then sees 1.
  png_longjmp(png, 1);
}

void drop_warning(png_structp, png_const_charp) {}

// The library's way out of an error is a longjmp back here; nothing local changes after setjmp.
bool write_all_rows(png_structp png, png_infop info, Encoding& encoding, int height,
                    std::size_t row_bytes, const std::uint8_t* rows,
                    const std::function<void(png_structp, png_infop)>& describe) {
  // Set before `describe` runs, because that can fail too: a width of 0 is refused by png_set_IHDR
  // and ends here as false. The jump skips destructors, so neither this function nor a `describe`
  // callback may hold a local that needs one.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, &encoding, append, no_flush);
  // Header and palette must be in place now, since png_write_info writes them out.
  describe(png, info);
  png_write_info(png, info);
  // The row number is widened before multiplying, so a large picture does not overflow int. With
  // 320 RGB pixels a row is 960 bytes, and row 2 starts at byte 1920.
  for (int y = 0; y < height; ++y)
    png_write_row(png, rows + static_cast<std::size_t>(y) * row_bytes);
  png_write_end(png, nullptr);
  return true;
}

// One picture encoded row by row; `describe` sets the header and what goes with it.
bool encode_rows(int height, std::size_t row_bytes, const std::uint8_t* rows,
                 const std::function<void(png_structp, png_infop)>& describe,
                 std::vector<std::uint8_t>& out, std::string& error) {
  // Later pieces are appended, so old contents must go first. After a failure `out` may hold part
  // of a picture; only the result tells whether it is usable.
  out.clear();
  Encoding encoding{&out, {}};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, keep_error, drop_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = png != nullptr && info != nullptr &&
                  write_all_rows(png, info, encoding, height, row_bytes, rows, describe);
  // A struct that could not be created may leave no message behind.
  if (!ok && encoding.error.empty()) encoding.error = "out of memory";
  // Reached after success and failure alike; a null argument stands for a struct that was never
  // made.
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (!ok) error = encoding.error;
  return ok;
}

bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may reach the disk only then.
  return std::fclose(file) == 0 && written;
}

}  // namespace

bool encode_png(int width, int height, const std::vector<std::uint8_t>& rgb,
                std::vector<std::uint8_t>& out, std::string& error) {
  return encode_rows(
      height, static_cast<std::size_t>(width) * 3, rgb.data(),
      [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
      },
      out, error);
}

bool encode_rgba_png(int width, int height, const std::vector<std::uint8_t>& rgba,
                     std::vector<std::uint8_t>& out, std::string& error) {
  return encode_rows(
      height, static_cast<std::size_t>(width) * 4, rgba.data(),
      [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
      },
      out, error);
}

bool encode_indexed_png(int width, int height, const std::vector<std::uint8_t>& indexes,
                        const std::array<std::uint8_t, 256 * 3>& palette, bool fast,
                        std::vector<std::uint8_t>& out, std::string& error) {
  return encode_rows(
      height, static_cast<std::size_t>(width), indexes.data(),
      [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // All 256 entries are written, so every byte value is a valid index. Colour 2, for
        // example, comes from palette bytes 6, 7 and 8.
        png_color colours[256];
        for (int i = 0; i < 256; ++i) {
          colours[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
        }
        // Must follow png_set_IHDR, whose colour type libpng checks here. The entries are copied,
        // so the local array may end with the callback.
        png_set_PLTE(png, info, colours, 256);
        // Indexes compress best unfiltered.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        // Level 1 is zlib's quickest; the decoded pixels are the same at any level.
        if (fast) png_set_compression_level(png, 1);
      },
      out, error);
}

bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgb) {
  std::vector<std::uint8_t> bytes;
  std::string ignored;
  // The message is dropped because the caller gets only true or false.
  return encode_png(width, height, rgb, bytes, ignored) && write_bytes(path, bytes);
}

bool write_rgba_png(const std::string& path, int width, int height,
                    const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> bytes;
  std::string ignored;
  return encode_rgba_png(width, height, rgba, bytes, ignored) && write_bytes(path, bytes);
}

bool write_indexed_png(const std::string& path, int width, int height,
                       const std::vector<std::uint8_t>& indexes,
                       const std::array<std::uint8_t, 256 * 3>& palette, bool fast) {
  std::vector<std::uint8_t> bytes;
  std::string ignored;
  return encode_indexed_png(width, height, indexes, palette, fast, bytes, ignored) &&
         write_bytes(path, bytes);
}

}  // namespace veldorin::png
