/*
 * Paints 8 x 8 glyphs into the frame buffer at a text cursor kept in the shared screen state.
 * locate_cursor and set_text_colour only change that state; print_text reads it, draws cell by
 * cell and advances the cursor, without regard to the logical window or the clipping rectangle.
 */
#include "display/text.h"

#include <cstring>

#include "display/coordinates.h"
#include "display/font_8x8.h"
#include "display/screen.h"
#include "host/errors.h"

namespace veldorin {
namespace {

constexpr int CELL = FONT_CELL_PIXELS;
constexpr int ROW_BYTES = SCREEN_WIDTH * CELL;

// The whole screen moves up by one row of cells; the freed bottom row takes the background.
void scroll_text_area() {
  auto& pixels = frame_buffer().pixels;
  std::memmove(pixels.data(), pixels.data() + ROW_BYTES, SCREEN_PIXELS - ROW_BYTES);
  std::memset(pixels.data() + SCREEN_PIXELS - ROW_BYTES,
              static_cast<std::uint8_t>(screen_state().background), ROW_BYTES);
}

void end_line() {
  ScreenState& s = screen_state();
  s.text_column = 1;
  if (s.text_row < TEXT_ROWS) {
    ++s.text_row;
  } else {
    // The row stays at 25, since the freed row is the next line.
    scroll_text_area();
  }
}

void draw_glyph(unsigned char code, int row, int column, std::uint8_t colour) {
  const std::uint8_t* glyph = glyph_rows(code);
  if (glyph == nullptr) return;
  // Row 2, column 3 gives 2560 + 16, the pixel (16, 8). Callers keep row and column within the
  // text grid.
  std::uint8_t* cell = frame_buffer().pixels.data() + (row - 1) * ROW_BYTES + (column - 1) * CELL;
  for (int y = 0; y < CELL; ++y, cell += SCREEN_WIDTH) {
    const unsigned bits = glyph[y];
    for (int x = 0; x < CELL; ++x) {
      if (bits & (0x80u >> x)) cell[x] = colour;
    }
  }
}

}  // namespace

void locate_cursor(std::optional<std::int16_t> row, std::optional<std::int16_t> column) {
  if (row && (*row < 1 || *row > TEXT_ROWS)) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  if (column && (*column < 1 || *column > TEXT_COLUMNS)) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  ScreenState& s = screen_state();
  if (row) s.text_row = *row;
  if (column) s.text_column = *column;
}

void set_text_colour(std::int16_t colour) {
  if (colour < 0 || colour > 255) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
  screen_state().foreground = colour;
}

void print_text(std::string_view text) {
  require_graphics_mode();
  ScreenState& s = screen_state();
  // From column 36, five characters fill the row, but six make 41 and move down. At column 1 a new
  // line would gain no room.
  if (s.text_column != 1 &&
      static_cast<std::size_t>(s.text_column - 1) + text.size() > TEXT_COLUMNS) {
    end_line();
  }
  const auto colour = static_cast<std::uint8_t>(s.foreground);
  for (const char ch : text) {
    // Wrapping waits for a character that needs it, so 40 characters from column 1 end just one
    // line.
    if (s.text_column > TEXT_COLUMNS) end_line();
    draw_glyph(static_cast<unsigned char>(ch), s.text_row, s.text_column, colour);
    ++s.text_column;
  }
  end_line();
}

}  // namespace veldorin
