// Text in the character cells of the graphics screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace veldorin {

// Either may be left out, keeping its current value. Rows 1..25 and columns 1..40, else "Illegal
// function call" with the cursor left where it was.
void locate_cursor(std::optional<std::int16_t> row, std::optional<std::int16_t> column);
// 0..255, else "Illegal function call".
void set_text_colour(std::int16_t colour);
// Writes text at the text cursor, then ends the line. Only glyph pixels are set, in the text
// colour; the rest of each cell keeps its pixels. A text that does not fit the rest of the row
// starts on the next one, and one longer than a row goes on there; a character without a glyph
// takes its cell and draws nothing. Ending the last row scrolls the screen up by one row of cells.
void print_text(std::string_view text);

}  // namespace veldorin
