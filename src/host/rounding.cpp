#include "host/rounding.h"

#include <cmath>

#include "host/errors.h"

namespace veldorin {

std::int16_t round_to_int(double x) {
  const double r = std::nearbyint(x);  // the default rounding mode rounds halves to even
  if (!(r >= -32768.0 && r <= 32767.0)) raise_error(ERR_OVERFLOW);
  return static_cast<std::int16_t>(r);
}

double round_down(double x) {
  return std::floor(x);
}

}  // namespace veldorin
