// The indexed 320 x 200 screen with its 256 colour registers and the retrace signal. The show
// writes colours only through the two colour ports, value by value, as it would on a VGA.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host.h"

namespace veldorin {

// The screen's size is the seam's, which every host shares.
using platform::SCREEN_HEIGHT;
using platform::SCREEN_PIXELS;
using platform::SCREEN_WIDTH;
inline constexpr int TEXT_COLUMNS = 40;
inline constexpr int TEXT_ROWS = 25;

inline constexpr std::uint16_t COLOUR_INDEX_PORT = 0x3C8;
inline constexpr std::uint16_t COLOUR_DATA_PORT = 0x3C9;
inline constexpr std::uint16_t DISPLAY_STATUS_PORT = 0x3DA;
inline constexpr std::uint8_t RETRACE_BIT = 0x08;

inline constexpr std::int16_t GRAPHICS_MODE = 13;

// Pixel (x, y) is element y * 320 + x.
struct FrameBuffer {
  std::array<std::uint8_t, SCREEN_PIXELS> pixels{};
};

struct ColourRegisters {
  std::array<std::array<std::uint8_t, 3>, 256> entries{};
  std::uint8_t write_index = 0;
  int component = 0;  // 0 red, 1 green, 2 blue: which part of the triple the next byte is
  std::array<std::uint8_t, 2> pending{};
};

// The logical coordinate window of the drawing operations.
struct LogicalWindow {
  bool active = false;
  bool y_down = false;
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  double x_scale = 1, y_scale = 1;
};

// The pixels drawing may touch, inclusive.
struct ClipRect {
  int left = 0, top = 0, right = SCREEN_WIDTH - 1, bottom = SCREEN_HEIGHT - 1;
};

struct ScreenState {
  bool graphics = false;  // the 320 x 200 mode is in force
  std::int16_t foreground = 15;
  std::int16_t background = 0;
  int cursor_x = 160, cursor_y = 100;  // the graphics cursor, in pixels
  int text_row = 1, text_column = 1;   // the text cursor, counted from 1
  LogicalWindow window;
  ClipRect clip;
};

FrameBuffer& frame_buffer();
ColourRegisters& colour_registers();
ScreenState& screen_state();
// How often the pixels and the registers may have been written so far: an equal count at two
// moments means that part of the display was not touched in between.
platform::DisplayWrites display_writes();

// Switches to the mode given; only mode 13 (320 x 200, 256 colours) exists. Any other mode, or a
// host without a display, fails with "Illegal function call" and leaves the screen as it was.
void open_screen(std::int16_t mode);
// Every pixel to the background colour, both cursors home; registers and window stay.
void clear_screen();
// Returns the display to what it showed before open_screen.
void close_screen();
bool in_graphics_mode();

void port_out(std::uint16_t port, std::int16_t value);
std::uint8_t port_in(std::uint16_t port);

// The VGA's power-on palette for the 256-colour mode.
const std::array<std::array<std::uint8_t, 3>, 256>& default_palette();

// Back to the text screen of program start, without touching the host (tests).
void reset_screen_state();

}  // namespace veldorin
