// Sharp scaling of one axis of the screen, worked out once per picture size. The screen is
// enlarged without smoothing by the whole factor that first reaches the picture's length, then
// smoothed down to it; so every output pixel shows one screen pixel, or two neighbours blended
// where a boundary between them falls inside it. Every screen pixel keeps the same size and edges
// blur by at most one output pixel (not at all when the picture is a whole multiple of the screen).
#pragma once

#include <cstdint>
#include <vector>

namespace veldorin::platform {

// One output pixel of an axis: screen pixel `first`, blended with `second` in
// `second_weight` / TAP_WEIGHT_ONE.
struct AxisTap {
  int first = 0;
  int second = 0;
  std::uint16_t second_weight = 0;  // 0: `first` alone
};

inline constexpr std::uint16_t TAP_WEIGHT_ONE = 256;

// The taps of an output `output_length` pixels long showing `screen_length` screen pixels.
std::vector<AxisTap> sharp_axis_taps(int output_length, int screen_length);

// The whole number of output pixels each screen pixel takes when the output is an exact multiple
// of the screen, else 0.
int whole_factor(int output_length, int screen_length);

}  // namespace veldorin::platform
