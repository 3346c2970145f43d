#include "platform/sdl/picture_fit.h"

#include <algorithm>

namespace veldorin::platform {
namespace {

// The share of the usable desktop a new window may take in each direction, in percent: room is
// left for the window's frame and for the desktop around it.
constexpr int COMFORTABLE_PERCENT = 85;

int ceil_div(int a, int b) {
  return (a + b - 1) / b;
}

}  // namespace

PixelSize initial_window_size(PixelSize usable_desktop) {
  const int fit_x = usable_desktop.width * COMFORTABLE_PERCENT / 100 / PICTURE_WIDTH;
  const int fit_y = usable_desktop.height * COMFORTABLE_PERCENT / 100 / PICTURE_HEIGHT;
  const int multiple = std::max(1, std::min(fit_x, fit_y));
  return {PICTURE_WIDTH * multiple, PICTURE_HEIGHT * multiple};
}

PixelRect picture_rect(PixelSize output) {
  if (output.width <= 0 || output.height <= 0) return {};
  PixelRect r;
  // Wider than 4:3: full height, bars left and right; otherwise full width, bars above and below.
  if (static_cast<long long>(output.width) * PICTURE_HEIGHT >=
      static_cast<long long>(output.height) * PICTURE_WIDTH) {
    r.height = output.height;
    r.width = static_cast<int>(
        (static_cast<long long>(output.height) * PICTURE_WIDTH + PICTURE_HEIGHT / 2) /
        PICTURE_HEIGHT);
  } else {
    r.width = output.width;
    r.height = static_cast<int>(
        (static_cast<long long>(output.width) * PICTURE_HEIGHT + PICTURE_WIDTH / 2) /
        PICTURE_WIDTH);
  }
  r.width = std::max(1, std::min(r.width, output.width));
  r.height = std::max(1, std::min(r.height, output.height));
  r.x = (output.width - r.width) / 2;
  r.y = (output.height - r.height) / 2;
  return r;
}

PixelSize whole_scale_factors(PixelSize picture, int screen_width, int screen_height) {
  return {std::max(1, ceil_div(picture.width, screen_width)),
          std::max(1, ceil_div(picture.height, screen_height))};
}

}  // namespace veldorin::platform
