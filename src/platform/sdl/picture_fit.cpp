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

// How far a pixel `across` wide and `down` tall is from the screen pixel's shape, as the ratio of
// the larger to the smaller of the two shapes (1 is exact): too wide and too tall count alike.
double shape_error(int across, int down) {
  // The pixel's height over its width, over the screen pixel's (PICTURE_HEIGHT / SCREEN_HEIGHT
  // over PICTURE_WIDTH / SCREEN_WIDTH).
  const double shape = static_cast<double>(SCREEN_HEIGHT * PICTURE_WIDTH) * down /
                       (static_cast<double>(PICTURE_HEIGHT * SCREEN_WIDTH) * across);
  return shape >= 1.0 ? shape : 1.0 / shape;
}

}  // namespace

PixelSize initial_window_size(PixelSize usable_desktop, bool whole_numbers) {
  if (whole_numbers) {
    const PixelSize f = whole_number_factors({usable_desktop.width * COMFORTABLE_PERCENT / 100,
                                              usable_desktop.height * COMFORTABLE_PERCENT / 100});
    return {std::max(PICTURE_WIDTH, SCREEN_WIDTH * f.width),
            std::max(PICTURE_HEIGHT, SCREEN_HEIGHT * f.height)};
  }
  const int fit_x = usable_desktop.width * COMFORTABLE_PERCENT / 100 / PICTURE_WIDTH;
  const int fit_y = usable_desktop.height * COMFORTABLE_PERCENT / 100 / PICTURE_HEIGHT;
  const int multiple = std::max(1, std::min(fit_x, fit_y));
  return {PICTURE_WIDTH * multiple, PICTURE_HEIGHT * multiple};
}

PixelSize whole_number_factors(PixelSize output) {
  const int most_across = output.width / SCREEN_WIDTH;
  const int most_down = output.height / SCREEN_HEIGHT;
  if (most_across < 1 || most_down < 1) return {};
  // For each height, the width nearest the shape is one of the two around height / 1.2; the
  // tallest picture whose width also fits is the largest that keeps the shape.
  for (int down = most_down; down > 1; --down) {
    const int narrower =
        std::max(1, down * PICTURE_WIDTH * SCREEN_HEIGHT / (PICTURE_HEIGHT * SCREEN_WIDTH));
    const int across =
        shape_error(narrower + 1, down) < shape_error(narrower, down) ? narrower + 1 : narrower;
    if (across <= most_across) return {across, down};
  }
  return {1, 1};
}

PixelRect picture_rect(PixelSize output, bool whole_numbers) {
  if (output.width <= 0 || output.height <= 0) return {};
  if (whole_numbers) {
    if (const PixelSize f = whole_number_factors(output); f.width > 0) {
      const int width = SCREEN_WIDTH * f.width;
      const int height = SCREEN_HEIGHT * f.height;
      return {(output.width - width) / 2, (output.height - height) / 2, width, height};
    }
  }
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
