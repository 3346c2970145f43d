// Palette sets and the transitions between them.
#pragma once

#include <cstdint>
#include <string>

#include "show/palette_set.h"

namespace veldorin {

// One count serves the opening fade and both cross fades in run_show.
inline constexpr std::int16_t FADE_STEPS = 300;

void load_palette_file(const std::string& name, PaletteSet& set);
void set_colour(std::int16_t index, std::int16_t r, std::int16_t g, std::int16_t b);
// escape_allowed takes a show flag, 0 or -1, rather than a bool; run_show passes FLAG_TRUE.
void fade_in(const PaletteSet& target, std::int16_t steps, std::int16_t escape_allowed);
void cross_fade(const PaletteSet& source, const PaletteSet& target, std::int16_t steps,
                std::int16_t escape_allowed);

}  // namespace veldorin
