// Text in the character cells of the graphics screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace veldorin {

// Either may be left out, keeping its current value.
void locate_cursor(std::optional<std::int16_t> row, std::optional<std::int16_t> column);
void set_text_colour(std::int16_t colour);
// Writes text at the text cursor, then ends the line.
void print_text(std::string_view text);

}  // namespace veldorin
