// Lines, boxes and points with any coordinates, colours, styles and shapes, under logical windows
// of any corners (integers, or any 32-bit reals). A fatal error is an outcome. A sanitizer
// report is a finding, and so is a call that changes a pixel outside the rectangle its two points
// span, writes another colour than its own, changes anything when it fails, or a solid line
// between two points on the screen that differs from the same line drawn the other way round.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "display/coordinates.h"
#include "display/lines.h"
#include "display/screen.h"
#include "fuzz_support.h"
#include "host/errors.h"

using namespace veldorin;

namespace {

// One command: an order, flags, then 16 bytes of arguments.
constexpr std::size_t COMMAND_BYTES = 18;
enum Order : std::uint8_t { SET_WINDOW, RESET_WINDOW, DRAW_LINE, PUT_PIXEL, GET_PIXEL, ORDERS };
constexpr std::uint8_t Y_DOWN = 1;        // set_window: the y axis points down
constexpr std::uint8_t REAL_CORNERS = 2;  // set_window: the corners are 32-bit reals, not integers

using Pixels = std::array<std::uint8_t, SCREEN_PIXELS>;

std::int16_t int16_at(const std::uint8_t* at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}

float real_at(const std::uint8_t* at) {
  float value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

Pixels& screen() {
  return frame_buffer().pixels;
}

// The pixels that differ from `before` all lie within the rectangle of a and b and hold `colour`.
void check_changes(const Pixels& before, PixelPoint a, PixelPoint b, std::uint8_t colour,
                   const char* what) {
  const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    const auto row = static_cast<std::size_t>(y * SCREEN_WIDTH);
    if (std::memcmp(screen().data() + row, before.data() + row, SCREEN_WIDTH) == 0) continue;
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const auto i = row + static_cast<std::size_t>(x);
      if (screen()[i] == before[i]) continue;
      if (x < left || x > right || y < top || y > bottom) {
        fuzz::finding(std::string(what) + " drew outside its rectangle");
      }
      if (screen()[i] != colour) fuzz::finding(std::string(what) + " drew another colour");
    }
  }
}

bool on_screen(PixelPoint p) {
  return p.x >= 0 && p.x < SCREEN_WIDTH && p.y >= 0 && p.y < SCREEN_HEIGHT;
}

void set_window_from(const std::uint8_t flags, const std::uint8_t* args) {
  float c[4];
  for (int i = 0; i < 4; ++i) {
    c[i] = (flags & REAL_CORNERS) ? real_at(args + 4 * i) : int16_at(args + 2 * i);
  }
  set_window(c[0], c[1], c[2], c[3], (flags & Y_DOWN) ? -1 : 0);
}

void line_from(const std::uint8_t* args) {
  const std::int16_t x1 = int16_at(args), y1 = int16_at(args + 2);
  const std::int16_t x2 = int16_at(args + 4), y2 = int16_at(args + 6);
  const std::int16_t colour = int16_at(args + 8);
  const auto style = static_cast<std::uint16_t>(int16_at(args + 10));
  const std::int16_t shape = int16_at(args + 12);
  const PixelPoint a = to_pixel(x1, y1), b = to_pixel(x2, y2);
  const std::uint8_t index =
      static_cast<std::uint8_t>((colour == -1 ? screen_state().foreground : colour) & 0xFF);
  static Pixels before;
  before = screen();
  try {
    draw_line(x1, y1, x2, y2, colour, style, shape);
  } catch (const RunTimeError&) {
    if (screen() != before) fuzz::finding("a line that failed drew something");
    throw;
  }
  check_changes(before, a, b, index, "a line");
  if (shape == SHAPE_LINE && style == SOLID_STYLE && on_screen(a) && on_screen(b)) {
    static Pixels forward;
    forward = screen();
    screen() = before;
    draw_line(x2, y2, x1, y1, colour, style, shape);
    if (screen() != forward) fuzz::finding("a solid line differs when drawn the other way round");
  }
}

void pixel_from(Order order, const std::uint8_t* args) {
  const std::int16_t x = int16_at(args), y = int16_at(args + 2);
  const PixelPoint p = to_pixel(x, y);
  const auto i = static_cast<std::size_t>(p.y * SCREEN_WIDTH + p.x);
  if (order == GET_PIXEL) {
    const std::int16_t value = get_pixel(x, y);
    if (value != (on_screen(p) ? screen()[i] : -1)) fuzz::finding("get_pixel read a wrong value");
    return;
  }
  const std::int16_t colour = int16_at(args + 4);
  static Pixels before;
  before = screen();
  put_pixel(x, y, colour);
  check_changes(before, p, p, static_cast<std::uint8_t>(colour & 0xFF), "a point");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::fresh_program_state(true);
  for (std::size_t at = 0; at + COMMAND_BYTES <= size; at += COMMAND_BYTES) {
    const auto order = static_cast<Order>(data[at] % ORDERS);
    const std::uint8_t flags = data[at + 1];
    const std::uint8_t* args = data + at + 2;
    try {
      switch (order) {
        case SET_WINDOW:
          set_window_from(flags, args);
          break;
        case RESET_WINDOW:
          reset_window();
          break;
        case DRAW_LINE:
          line_from(args);
          break;
        default:
          pixel_from(order, args);
          break;
      }
    } catch (const RunTimeError&) {
      // The show would end here; the next command goes on from the same screen.
    }
  }
  return 0;
}
