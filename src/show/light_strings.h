// The strings of lights drawn over the scene, and the lamp refresh of the finale.
#pragma once

#include <cstdint>

namespace veldorin {

void draw_light_strings();
void draw_styled_beam(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t colour, std::int16_t kind);
void refresh_lamps();

}  // namespace veldorin
