#include "display/coordinates.h"

#include <cmath>

#include "display/screen.h"
#include "host/errors.h"

namespace veldorin {
namespace {

std::int16_t low_16_bits(long double whole) {
  // fmod of a whole number by 2^16 is exact, so this holds for results of any size.
  long double m = std::fmod(whole, 65536.0L);
  if (m < 0) m += 65536.0L;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(m));
}

std::int16_t low_16_bits(int whole) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole));
}

// The default rounding mode takes halves to the even neighbour; the sum and the product are kept
// in extended precision so that no intermediate rounding moves a result across a half.
long double round_extended(long double value) {
  return std::nearbyint(value);
}

}  // namespace

void require_graphics_mode() {
  if (!in_graphics_mode()) raise_error(ERR_ILLEGAL_FUNCTION_CALL);
}

PixelPoint to_pixel(std::int16_t x, std::int16_t y) {
  const ScreenState& s = screen_state();
  const LogicalWindow& w = s.window;
  if (!w.active) return {low_16_bits(s.clip.left + x), low_16_bits(s.clip.top + y)};
  const long double lx = x;
  const long double ly = y;
  const long double px =
      s.clip.left + round_extended((lx - static_cast<long double>(w.x_min)) * w.x_scale);
  const long double distance =
      w.y_down ? ly - static_cast<long double>(w.y_min) : static_cast<long double>(w.y_max) - ly;
  const long double py = s.clip.top + round_extended(distance * w.y_scale);
  return {low_16_bits(px), low_16_bits(py)};
}

bool block_rows_go_down() {
  const LogicalWindow& w = screen_state().window;
  return !w.active || w.y_down;
}

}  // namespace veldorin
