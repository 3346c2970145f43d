#include "show/palettes.h"

// Placeholder until the palette operations land.
namespace veldorin {

void load_palette_file(const std::string&, PaletteSet&) {}
void set_colour(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
void fade_in(const PaletteSet&, std::int16_t, std::int16_t) {}
void cross_fade(const PaletteSet&, const PaletteSet&, std::int16_t, std::int16_t) {}

}  // namespace veldorin
