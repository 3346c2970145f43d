#include "display/text.h"

// Placeholder until the caption text lands.
namespace veldorin {

void locate_cursor(std::optional<std::int16_t>, std::optional<std::int16_t>) {}
void set_text_colour(std::int16_t) {}
void print_text(std::string_view) {}

}  // namespace veldorin
