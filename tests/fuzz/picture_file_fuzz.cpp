// The picture-file loader and the placing of what it loaded: a file of any content loaded into an
// array of any size from any element, optionally a capture of any rectangle into the same array
// (as the scroll captures the band), then the block found at any element placed anywhere with any
// action, with or without a logical window. A fatal error is an outcome. A sanitizer report is a
// finding, and so is a byte of the array other than the file's data or the capture, a file left
// open, a pixel changed outside the block, or anything changed by a call that failed.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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
constexpr std::size_t BLOCK_HEADER_BYTES = 4;

using Pixels = std::array<std::uint8_t, SCREEN_PIXELS>;

Pixels& screen() {
  return frame_buffer().pixels;
}

int word_at(const std::uint8_t* at) {
  return at[0] | (at[1] << 8);
}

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
  const bool has_header = file_size >= FILE_HEADER_BYTES;
  const std::size_t length = has_header ? static_cast<std::size_t>(word_at(file + 5)) : 0;
  const std::uint8_t* data = file + (has_header ? FILE_HEADER_BYTES : 0);
  const std::size_t available = has_header ? file_size - FILE_HEADER_BYTES : 0;
  try {
    load_image_file(FILE_NAME, array, element);
    if (!in_range || !has_header || available < length || length > array.size_bytes() - offset) {
      fuzz::finding("a load that cannot succeed did");
    }
    check_array(array, offset, data, length);
  } catch (const RunTimeError& e) {
    if (!in_range) {
      if (e.number != ERR_SUBSCRIPT_OUT_OF_RANGE) fuzz::finding("a bad element gave another error");
      check_array(array, 0, data, 0);
    } else if (!has_header) {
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

// A capture stores its header and then, row after row from the anchor row, the screen's pixels,
// colour 0 for those off the screen; nothing else of the array changes. A failed one changes
// nothing.
void capture(Int16Array& array, const fuzz::PictureCall& call) {
  const std::int16_t* c = call.capture_corners;
  const std::vector<std::uint8_t> before(array.bytes(), array.bytes() + array.size_bytes());
  try {
    capture_block(c[0], c[1], c[2], c[3], array, call.place_element);
  } catch (const RunTimeError&) {
    if (!std::equal(before.begin(), before.end(), array.bytes())) {
      fuzz::finding("a capture that failed changed the array");
    }
    throw;
  }
  const PixelPoint a = to_pixel(c[0], c[1]), b = to_pixel(c[2], c[3]);
  const int left = std::min(a.x, b.x), width = std::abs(a.x - b.x) + 1;
  const int height = std::abs(a.y - b.y) + 1;
  const bool down = block_rows_go_down();
  const int first_row = down ? std::min(a.y, b.y) : std::max(a.y, b.y);
  const std::size_t start = static_cast<std::size_t>(call.place_element) * 2;
  const std::size_t end = start + BLOCK_HEADER_BYTES + static_cast<std::size_t>(width) * height;
  const std::uint8_t* bytes = array.bytes();
  if (word_at(bytes + start) != width * 8 || word_at(bytes + start + 2) != height) {
    fuzz::finding("a capture's header is wrong");
  }
  for (std::size_t i = start + BLOCK_HEADER_BYTES; i < end; ++i) {
    const auto k = static_cast<int>(i - start - BLOCK_HEADER_BYTES);
    const int x = left + k % width;
    const int y = first_row + (down ? k / width : -(k / width));
    const bool on = x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT;
    if (bytes[i] != (on ? screen()[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] : 0)) {
      fuzz::finding("a captured pixel is wrong");
    }
  }
  for (std::size_t i = 0; i < array.size_bytes(); ++i) {
    if ((i < start || i >= end) && bytes[i] != before[i]) {
      fuzz::finding("a capture changed the array outside its block");
    }
  }
}

// Only the block's rectangle may differ from the screen before the placing.
void check_drawn_inside(const Pixels& before, const Int16Array& array,
                        const fuzz::PictureCall& call) {
  const std::uint8_t* block = array.bytes() + static_cast<std::size_t>(call.place_element) * 2;
  const int width = word_at(block) / 8;
  const int height = word_at(block + 2);
  const PixelPoint p = to_pixel(call.x, call.y);
  const int top = block_rows_go_down() ? p.y : p.y - height + 1;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const auto i = static_cast<std::size_t>(y * SCREEN_WIDTH + x);
      if (screen()[i] == before[i]) continue;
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
  // A screen whose every pixel tells where it is from, for the capture to copy.
  for (std::size_t i = 0; i < screen().size(); ++i) {
    screen()[i] = static_cast<std::uint8_t>((i % SCREEN_WIDTH) * 7 + (i / SCREEN_WIDTH) * 13);
  }
  fuzz::write_file(FILE_NAME, file, file_size);

  Int16Array array;
  try {
    array.create(call.array_upper);
  } catch (const RunTimeError&) {
    return 0;  // bounds no array can have
  }
  load(array, call.load_element, file, file_size);

  // Nothing before the placing changes the screen.
  static Pixels before;
  before = screen();
  try {
    if (call.flags & fuzz::PICTURE_WINDOW_SET) {
      const std::int16_t* c = call.window_corners;
      set_window(c[0], c[1], c[2], c[3], (call.flags & fuzz::PICTURE_Y_DOWN) ? -1 : 0);
    }
    if (call.flags & fuzz::PICTURE_CAPTURE) capture(array, call);
    place_block(call.x, call.y, array, call.place_element, call.action);
  } catch (const RunTimeError&) {
    if (screen() != before) fuzz::finding("a placing that failed drew something");
    return 0;
  }
  check_drawn_inside(before, array, call);
  return 0;
}
