#include "display/screen.h"

#include "host/errors.h"
#include "platform/host.h"

namespace veldorin {
namespace {

FrameBuffer the_frame_buffer;
ColourRegisters the_registers;
ScreenState the_screen;
// Each count moves on whenever its part of the display may have changed. Whoever is handed the
// frame buffer or the registers may write them, so each hand-out counts; a host composing frames
// neither compares nor copies a part whose count has not moved (a fade or a light show changes
// the registers alone). They never go back, not even on a reset, or a count seen before the reset
// could be met again with another picture.
platform::DisplayWrites the_writes;

std::array<std::array<std::uint8_t, 3>, 256> make_default_palette() {
  std::array<std::array<std::uint8_t, 3>, 256> p{};
  // The sixteen text colours: bit 0 blue, 1 green, 2 red at 42, bit 3 adds 21; colour 6 is brown.
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t hi = (i & 8) ? 21 : 0;
    p[i] = {static_cast<std::uint8_t>(((i & 4) ? 42 : 0) + hi),
            static_cast<std::uint8_t>(((i & 2) ? 42 : 0) + hi),
            static_cast<std::uint8_t>(((i & 1) ? 42 : 0) + hi)};
  }
  p[6] = {42, 21, 0};
  // A grey ramp, then hue wheels of falling intensity and saturation, then black.
  for (int i = 0; i < 16; ++i) p[16 + i].fill(static_cast<std::uint8_t>((i * 63 + 7) / 15));
  int index = 32;
  for (int intensity : {63, 28, 16}) {
    for (int saturation : {0, 2, 3}) {
      const int low = intensity * saturation / 4 + (saturation ? intensity / 8 : 0);
      for (int h = 0; h < 24; ++h) {
        // Each sector moves one component while the other two hold at low or intensity. With
        // intensity 63 and low 0, up takes 0, 15, 31, 47 and down takes 63, 48, 32, 16, so the
        // wheel runs from blue through magenta, red, yellow, green and cyan back towards blue.
        const int sector = h / 4, pos = h % 4;
        const int up = low + (intensity - low) * pos / 4;
        const int down = intensity - (intensity - low) * pos / 4;
        int r = 0, g = 0, b = 0;
        switch (sector) {
          case 0:
            r = up, g = low, b = intensity;
            break;
          case 1:
            r = intensity, g = low, b = down;
            break;
          case 2:
            r = intensity, g = up, b = low;
            break;
          case 3:
            r = down, g = intensity, b = low;
            break;
          case 4:
            r = low, g = intensity, b = up;
            break;
          default:
            r = low, g = down, b = intensity;
            break;
        }
        p[index++] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                      static_cast<std::uint8_t>(b)};
      }
    }
  }
  return p;  // 248..255 stay black
}

}  // namespace

FrameBuffer& frame_buffer() {
  ++the_writes.pixels;
  return the_frame_buffer;
}
ColourRegisters& colour_registers() {
  ++the_writes.registers;
  return the_registers;
}
platform::DisplayWrites display_writes() {
  return the_writes;
}
ScreenState& screen_state() {
  return the_screen;
}

const std::array<std::array<std::uint8_t, 3>, 256>& default_palette() {
  static const auto palette = make_default_palette();
  return palette;
}

bool in_graphics_mode() {
  return the_screen.graphics;
}

void open_screen(std::int16_t mode) {
  if (mode != GRAPHICS_MODE) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  if (the_screen.graphics) return;  // already in this mode: nothing is reset
  const platform::DisplaySource source{the_frame_buffer.pixels.data(), the_registers.entries.data(),
                                       &the_writes};
  if (!platform::host().open_display(source)) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  ++the_writes.pixels;
  ++the_writes.registers;
  the_frame_buffer.pixels.fill(0);
  the_registers.entries = default_palette();
  the_registers.write_index = 0;
  the_registers.component = 0;
  the_screen = ScreenState{};
  the_screen.graphics = true;
}

void clear_screen() {
  ++the_writes.pixels;
  the_frame_buffer.pixels.fill(static_cast<std::uint8_t>(the_screen.background));
  the_screen.cursor_x = SCREEN_WIDTH / 2;
  the_screen.cursor_y = SCREEN_HEIGHT / 2;
  the_screen.text_row = 1;
  the_screen.text_column = 1;
}

void close_screen() {
  if (!the_screen.graphics) return;
  platform::host().close_display();
  // Pixels, registers and the rest of the drawing state keep their values; the next successful
  // open_screen resets them.
  the_screen.graphics = false;
}

void port_out(std::uint16_t port, std::int16_t value) {
  const auto byte = static_cast<std::uint8_t>(value & 0xFF);
  auto& r = the_registers;
  if (port == COLOUR_INDEX_PORT) {
    // A new index drops a triple begun and not completed.
    r.write_index = byte;
    r.component = 0;
  } else if (port == COLOUR_DATA_PORT) {
    if (r.component < 2) {
      r.pending[r.component++] = byte;
    } else {
      // The entry changes only when its blue arrives. An entry written with the value it holds
      // leaves the picture as it was and counts as no write.
      const std::array<std::uint8_t, 3> entry{r.pending[0], r.pending[1], byte};
      if (r.entries[r.write_index] != entry) {
        r.entries[r.write_index] = entry;
        ++the_writes.registers;
      }
      ++r.write_index;  // wraps from 255 to 0
      r.component = 0;
    }
  }
  // Other ports are not connected to anything the show uses.
}

std::uint8_t port_in(std::uint16_t port) {
  if (port == DISPLAY_STATUS_PORT) return platform::host().retrace_bit() ? RETRACE_BIT : 0;
  return 0xFF;  // an unconnected port reads as all ones
}

void reset_screen_state() {
  ++the_writes.pixels;
  ++the_writes.registers;
  the_frame_buffer = FrameBuffer{};
  the_registers = ColourRegisters{};
  the_screen = ScreenState{};
}

}  // namespace veldorin
