// The picture-file loader and the placing of what it loaded: a file of any content loaded into an
// array of any size from any element, then the block found at any element placed anywhere with
// any action, with or without a logical window. A fatal error is an outcome; a sanitizer report,
// a byte outside the array changed, a file left open or a pixel drawn outside the block is not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "display/blocks.h"
#include "display/coordinates.h"
#include "display/int16_array.h"
#include "display/lines.h"
#include "display/screen.h"
#include "fuzz_inputs.h"
#include "fuzz_support.h"
#include "host/errors.h"
#include "host/file_access.h"

using namespace veldorin;

namespace {

constexpr char FILE_NAME[] = "VELD1.GFX";
constexpr std::size_t FILE_HEADER_BYTES = 7;

// After a load, the array holds the file's data from the element on and zero everywhere else, up
// to `stored` data bytes.
void check_array(const Int16Array& array, std::size_t offset, const std::uint8_t* data,
                 std::size_t stored) {
  const std::uint8_t* bytes = array.bytes();
  for (std::size_t i = 0; i < array.size_bytes(); ++i) {
    const bool from_file = i >= offset && i - offset < stored;
    const std::uint8_t expected = from_file ? data[i - offset] : 0;
    if (bytes[i] != expected) fuzz::finding("array byte " + std::to_string(i) + " is wrong");
  }
}

void load(Int16Array& array, int element, const std::uint8_t* file, std::size_t file_size) {
  const std::size_t offset = static_cast<std::size_t>(element) * 2;
  const bool in_range = element >= 0 && element <= array.element_count();
  const std::size_t length =
      file_size >= FILE_HEADER_BYTES ? static_cast<std::size_t>(file[5] | (file[6] << 8)) : 0;
  const std::uint8_t* data = file + (file_size >= FILE_HEADER_BYTES ? FILE_HEADER_BYTES : 0);
  const std::size_t available = file_size >= FILE_HEADER_BYTES ? file_size - FILE_HEADER_BYTES : 0;
  try {
    load_image_file(FILE_NAME, array, element);
    if (!in_range || file_size < FILE_HEADER_BYTES || available < length ||
        length > array.size_bytes() - offset) {
      fuzz::finding("a load that cannot succeed did");
    }
    check_array(array, offset, data, length);
  } catch (const RunTimeError& e) {
    if (!in_range) {
      if (e.number != ERR_SUBSCRIPT_OUT_OF_RANGE) fuzz::finding("a bad element gave another error");
      check_array(array, 0, data, 0);
    } else if (file_size < FILE_HEADER_BYTES) {
      if (e.number != ERR_BAD_FILE_MODE) fuzz::finding("a short header gave another error");
      check_array(array, 0, data, 0);
    } else if (length > array.size_bytes() - offset) {
      // Refused before a byte is stored.
      if (e.number != ERR_ILLEGAL_FUNCTION_CALL) fuzz::finding("too long data gave another error");
      check_array(array, 0, data, 0);
    } else {
      if (e.number != ERR_BAD_FILE_MODE) fuzz::finding("short data gave another error");
      check_array(array, offset, data, available);
    }
  }
  if (open_file_count() != 0) fuzz::finding("the loader left a file open");
}

// Every pixel of the screen was 0 before the block was placed; only the block's rectangle may
// hold anything else now.
void check_drawn_inside(const Int16Array& array, const fuzz::PictureCall& call) {
  const std::size_t offset = static_cast<std::size_t>(call.place_element) * 2;
  const std::uint8_t* block = array.bytes() + offset;
  const int width = (block[0] | (block[1] << 8)) / 8;
  const int height = block[2] | (block[3] << 8);
  const PixelPoint p = to_pixel(call.x, call.y);
  const int top = block_rows_go_down() ? p.y : p.y - height + 1;
  const auto& pixels = frame_buffer().pixels;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      if (pixels[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] == 0) continue;
      if (x < p.x || x >= p.x + width || y < top || y >= top + height) {
        fuzz::finding("a pixel outside the block was drawn");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < fuzz::PICTURE_CALL_BYTES) return 0;
  const fuzz::PictureCall call = fuzz::read_picture_call(data);
  const std::uint8_t* file = data + fuzz::PICTURE_CALL_BYTES;
  const std::size_t file_size = size - fuzz::PICTURE_CALL_BYTES;
  fuzz::fresh_program_state(true);
  fuzz::write_file(FILE_NAME, file, file_size);

  Int16Array array;
  try {
    array.create(call.array_upper);
  } catch (const RunTimeError&) {
    return 0;  // bounds no array can have
  }
  load(array, call.load_element, file, file_size);

  try {
    if (call.window & fuzz::WINDOW_SET) {
      const std::int16_t* c = call.window_corners;
      set_window(c[0], c[1], c[2], c[3], (call.window & fuzz::WINDOW_Y_DOWN) ? -1 : 0);
    }
    place_block(call.x, call.y, array, call.place_element, call.action);
  } catch (const RunTimeError&) {
    for (const std::uint8_t pixel : frame_buffer().pixels) {
      if (pixel != 0) fuzz::finding("a placing that failed drew something");
    }
    return 0;
  }
  check_drawn_inside(array, call);
  return 0;
}
