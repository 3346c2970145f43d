#include "show/light_strings.h"

// Placeholder until the light strings land.
namespace veldorin {

void draw_light_strings() {}
void draw_styled_beam(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                      std::int16_t) {}
void refresh_lamps() {}

}  // namespace veldorin
