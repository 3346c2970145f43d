#include "platform/sdl/sharp_taps.h"

#include <algorithm>
#include <cstdint>

namespace veldorin::platform {

std::vector<AxisTap> sharp_axis_taps(int output_length, int screen_length) {
  std::vector<AxisTap> taps;
  if (output_length <= 0 || screen_length <= 0) return taps;
  taps.resize(static_cast<std::size_t>(output_length));
  const std::int64_t factor = (output_length + screen_length - 1) / screen_length;
  const std::int64_t enlarged = factor * screen_length;
  const std::int64_t out = output_length;
  for (std::int64_t i = 0; i < out; ++i) {
    // The centre of output pixel i on the enlarged axis, in 1/(2 * out) of an enlarged pixel:
    // (i + 1/2) * enlarged / out, less the half pixel that puts sample points at pixel centres.
    const std::int64_t centre = (2 * i + 1) * enlarged - out;  // over 2 * out
    AxisTap& tap = taps[static_cast<std::size_t>(i)];
    if (centre <= 0) {
      tap = {0, 0, 0};
      continue;
    }
    const std::int64_t lower = centre / (2 * out);
    const std::int64_t remainder = centre % (2 * out);
    const std::int64_t upper = std::min(lower + 1, enlarged - 1);
    const int a = static_cast<int>(lower / factor);
    const int b = static_cast<int>(upper / factor);
    const auto weight = static_cast<std::uint16_t>((remainder * TAP_WEIGHT_ONE + out) / (2 * out));
    if (a == b || weight == 0) {
      tap = {a, a, 0};
    } else if (weight >= TAP_WEIGHT_ONE) {
      tap = {b, b, 0};
    } else {
      tap = {a, b, weight};
    }
  }
  return taps;
}

int whole_factor(int output_length, int screen_length) {
  if (output_length <= 0 || screen_length <= 0 || output_length % screen_length != 0) return 0;
  return output_length / screen_length;
}

}  // namespace veldorin::platform
