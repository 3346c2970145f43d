#include "display/lines.h"

// Placeholder until the drawing operations land.
namespace veldorin {

void set_window(float, float, float, float, std::int16_t) {}
void reset_window() {}
void put_pixel(std::int16_t, std::int16_t, std::int16_t) {}
std::int16_t get_pixel(std::int16_t, std::int16_t) {
  return -1;
}
void draw_line(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::uint16_t,
               std::int16_t) {}

}  // namespace veldorin
