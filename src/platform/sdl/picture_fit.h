// Where the 320 x 200 screen goes in a window of any size. Each pixel of the screen is 1.2 times
// as tall as it is wide, so the picture is 4:3; it is drawn as large as the window allows, centred,
// with black bars on the two sides that are left over.
#pragma once

#include "platform/host.h"

namespace veldorin::platform {

struct PixelSize {
  int width = 0;
  int height = 0;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The picture at its 4:3 shape, one unit per screen column.
inline constexpr int PICTURE_WIDTH = SCREEN_WIDTH;
inline constexpr int PICTURE_HEIGHT = SCREEN_WIDTH * 3 / 4;

// The size a new window opens at: the largest whole multiple of 320 x 240 that leaves a
// comfortable margin of the usable desktop, and never less than 320 x 240. At whole-number
// factors (whole_number_factors), the largest such picture within the same margin.
PixelSize initial_window_size(PixelSize usable_desktop, bool whole_numbers = false);

// The picture's rectangle in an output of the given size: 4:3 within a pixel, centred. At whole
// numbers, 320 x 200 times whole_number_factors(output), centred with black bars around; an
// output smaller than the screen itself gets the 4:3 picture all the same.
PixelRect picture_rect(PixelSize output, bool whole_numbers = false);

// The output pixels each screen pixel takes across and down when both are whole numbers: of the
// pairs that fit `output`, the tallest picture whose pair is the nearest to the pixels' shape
// (1.2 times as tall as wide) for its height, e.g. 4 x 5 in 1920 x 1080, 6 x 7 in 2560 x 1440.
// 0 x 0 when not even the screen itself fits.
PixelSize whole_number_factors(PixelSize output);

// Sharp scaling: the screen is first enlarged by whole factors without smoothing to at least the
// picture's size, then smoothed down to it, so that every screen pixel keeps the same size and
// edges blur by at most one output pixel (and not at all when the factors fit exactly).
PixelSize whole_scale_factors(PixelSize picture, int screen_width, int screen_height);

}  // namespace veldorin::platform
