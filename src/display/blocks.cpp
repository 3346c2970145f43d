/*
 * Copies rectangles of the screen into integer arrays, draws them back, and fills such arrays from
 * files. A block is a four-byte header (width in bits, then height, low byte first) followed by
 * one byte per pixel with no padding between rows. Capturing and placing both ask
 * block_rows_go_down() for the row order, so a block captured under one answer and placed under
 * the other comes out upside down. Both make their checks before the first write, so a refused
 * call leaves the array or the screen as it was.
 */
#include "display/blocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/coordinates.h"
#include "display/screen.h"
#include "host/data_file_fault.h"
#include "host/errors.h"
#include "host/file_access.h"

namespace veldorin {
namespace {

constexpr std::size_t BLOCK_HEADER_BYTES = 4;
constexpr std::size_t FILE_HEADER_BYTES = 7;
constexpr int BITS_PER_PIXEL = 8;
// 8191 pixels make 65528 bits, which still fits the header's word; 8192 would make 65536 and be
// stored as 0.
constexpr int MAX_BLOCK_WIDTH = 0xFFFF / BITS_PER_PIXEL;  // the widest a header can describe

std::uint16_t read_word(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

void write_word(std::uint8_t* at, unsigned value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The row is not checked here: y must already lie within 0 to SCREEN_HEIGHT - 1.
const std::uint8_t* screen_row(int y) {
  return frame_buffer().pixels.data() + static_cast<std::ptrdiff_t>(y) * SCREEN_WIDTH;
}

// One stored row of a capture. The screen's pixels are copied; any part of the row beyond the
// screen's edges is stored as colour 0.
void capture_row(std::uint8_t* into, int left, int width, int y) {
  if (y < 0 || y >= SCREEN_HEIGHT) {
    std::memset(into, 0, static_cast<std::size_t>(width));
    return;
  }
  const int from = std::max(left, 0);
  const int to = std::min(left + width, SCREEN_WIDTH);  // one past the last copied column
  // Wholly beside the screen. Going on would turn a negative count into a huge size for the copies
  // below.
  if (from >= to) {
    std::memset(into, 0, static_cast<std::size_t>(width));
    return;
  }
  // With left -3 and width 10, from is 0 and to is 7: three zeros, seven pixels, and no zeros
  // after them.
  std::memset(into, 0, static_cast<std::size_t>(from - left));
  std::memcpy(into + (from - left), screen_row(y) + from, static_cast<std::size_t>(to - from));
  std::memset(into + (to - left), 0, static_cast<std::size_t>(left + width - to));
}

// Relies on place_block having checked the action, since any unlisted value would fall through to
// XOR. PLACE_INVERT ignores what the screen held, while XOR of the same block twice restores it.
void combine_row(std::uint8_t* screen, const std::uint8_t* block, int width, std::int16_t action) {
  const auto n = static_cast<std::size_t>(width);
  switch (action) {
    case PLACE_COPY:
      std::memcpy(screen, block, n);
      break;
    case PLACE_OR:
      for (std::size_t i = 0; i < n; ++i) screen[i] |= block[i];
      break;
    case PLACE_AND:
      for (std::size_t i = 0; i < n; ++i) screen[i] &= block[i];
      break;
    case PLACE_INVERT:
      for (std::size_t i = 0; i < n; ++i) screen[i] = static_cast<std::uint8_t>(~block[i]);
      break;
    default:  // PLACE_XOR
      for (std::size_t i = 0; i < n; ++i) screen[i] ^= block[i];
      break;
  }
}

bool on_screen(int first, int last, int limit) {
  return first >= 0 && last < limit;
}

}  // namespace

void capture_block(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   Int16Array& array, int element) {
  require_graphics_mode();
  const PixelPoint a = to_pixel(x1, y1);
  const PixelPoint b = to_pixel(x2, y2);
  // The corners may come in any order and both belong to the block, so columns 10 and 19 give a
  // width of 10.
  const int left = std::min(a.x, b.x);
  const int width = std::abs(b.x - a.x) + 1;
  const int height = std::abs(b.y - a.y) + 1;
  const std::size_t offset = array.byte_offset(element);
  // Unsigned, so this depends on the offset never exceeding the array's size.
  const std::size_t room = array.size_bytes() - offset;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (BLOCK_HEADER_BYTES + pixels > room) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  if (width > MAX_BLOCK_WIDTH) raise_error(ERR_ILLEGAL_FUNCTION_CALL);

  std::uint8_t* out = array.bytes() + offset;
  write_word(out, static_cast<unsigned>(width * BITS_PER_PIXEL));
  write_word(out + 2, static_cast<unsigned>(height));
  out += BLOCK_HEADER_BYTES;
  const bool down = block_rows_go_down();
  int y = down ? std::min(a.y, b.y) : std::max(a.y, b.y);
  for (int k = 0; k < height; ++k, y += down ? 1 : -1) {
    capture_row(out, left, width, y);
    out += width;
  }
}

void place_block(std::int16_t x, std::int16_t y, const Int16Array& array, int element,
                 std::int16_t action) {
  require_graphics_mode();
  if (action < PLACE_OR || action > PLACE_XOR) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  const PixelPoint p = to_pixel(x, y);
  const std::size_t offset = array.byte_offset(element);
  const std::size_t room = array.size_bytes() - offset;
  // Guards both the header reads and the subtraction from room below, which would otherwise wrap.
  if (room < BLOCK_HEADER_BYTES) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  const std::uint8_t* block = array.bytes() + offset;
  // Bits beyond a whole pixel are dropped: a stored width of 20 gives 2 pixels.
  const int width = read_word(block) / BITS_PER_PIXEL;
  const int height = read_word(block + 2);
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // A header that claims more pixels than its array holds is refused rather than read past.
  if (pixels > room - BLOCK_HEADER_BYTES) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  if (pixels == 0) return;  // covers no pixel, so there is nothing to draw or to check

  const bool down = block_rows_go_down();
  // When rows go up, p.y is the bottom row: p.y 99 and height 10 give top 90.
  const int top = down ? p.y : p.y - height + 1;
  // Nothing is clipped: one column or row off the screen refuses the whole block, whereas a
  // capture fills such parts with 0.
  if (!on_screen(p.x, p.x + width - 1, SCREEN_WIDTH) ||
      !on_screen(top, top + height - 1, SCREEN_HEIGHT)) {
    raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  }
  const std::uint8_t* row = block + BLOCK_HEADER_BYTES;
  // The first stored row lands on p.y in either direction; only the sign of the step differs.
  std::uint8_t* screen = frame_buffer().pixels.data() + p.y * SCREEN_WIDTH + p.x;
  const std::ptrdiff_t screen_step = down ? SCREEN_WIDTH : -SCREEN_WIDTH;
  for (int k = 0; k < height; ++k) {
    combine_row(screen, row, width, action);
    row += width;
    screen += screen_step;
  }
}

void load_image_file(const std::string& name, Int16Array& array, int element) {
  const std::size_t offset = array.byte_offset(element);
  const DataFileInUse in_use(name);
  OpenFile file = open_for_reading(name);
  std::uint8_t header[FILE_HEADER_BYTES];
  if (file.read(header, FILE_HEADER_BYTES) < FILE_HEADER_BYTES) {
    file.close();
    raise_error(ERR_BAD_FILE_MODE);
  }
  // Only the header's last two bytes are used: 0x04, 0xFA means 64004 bytes, a block header and
  // 64000 pixels.
  const std::size_t length = read_word(header + 5);
  // Data that would run past the array's storage is refused before a byte of it is stored, so
  // the array keeps what it held.
  if (length > array.size_bytes() - offset) {
    file.close();
    raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  }
  const std::size_t got = file.read(array.bytes() + offset, length);
  file.close();
  // A file shorter than its stated length raises only now, after the bytes it did have went into
  // the array.
  if (got < length) raise_error(ERR_BAD_FILE_MODE);
}

}  // namespace veldorin
