// Where the 320 x 200 screen goes in a window of any size. Each pixel of the screen is 1.2 times
// as tall as it is wide, so the picture is 4:3; it is drawn as large as the window allows, centred,
// with black bars on the two sides that are left over.
#pragma once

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
inline constexpr int PICTURE_WIDTH = 320;
inline constexpr int PICTURE_HEIGHT = 240;

// The size a new window opens at: the largest whole multiple of 320 x 240 that leaves a
// comfortable margin of the usable desktop, and never less than 320 x 240.
PixelSize initial_window_size(PixelSize usable_desktop);

// The picture's rectangle in an output of the given size: 4:3 within a pixel, centred.
PixelRect picture_rect(PixelSize output);

// Sharp scaling: the screen is first enlarged by whole factors without smoothing to at least the
// picture's size, then smoothed down to it, so that every screen pixel keeps the same size and
// edges blur by at most one output pixel (and not at all when the factors fit exactly).
PixelSize whole_scale_factors(PixelSize picture, int screen_width, int screen_height);

}  // namespace veldorin::platform
