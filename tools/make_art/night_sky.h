// What both pictures share: the sky with its stars and the hills along the horizon. Both are
// drawn from one wide panorama, in which the village lies to the left of the landscape (the
// scroll brings it in from the left), so the two pictures meet without a seam.
#pragma once

#include <cstdint>

#include "canvas.h"

namespace veldorin::art {

// Panorama x of a picture's column: the village spans -320..-1, the landscape 0..319.
inline constexpr int kVillageOffset = -320;
inline constexpr int kLandscapeOffset = 0;

// Smooth value noise over the panorama: 0..255, control points every period columns.
int smooth_noise(int panorama_x, int period, std::uint32_t seed);

// The sky's shade at a screen row, in sixteenths of a step of the sky ramp.
int sky_level16(int y);

// Fills the canvas with the dithered sky and scatters the stars of its part of the panorama.
// Stars keep clear of the circle (avoid_x, avoid_y, avoid_radius) given in canvas columns.
void paint_sky(Canvas& canvas, int offset, int avoid_x, int avoid_y, int avoid_radius);

// Top rows of the far and the near hills in a panorama column.
int far_hill_top(int panorama_x);
int near_hill_top(int panorama_x);

// Paints the far hills (pale with distance, dithered from their crest down) on the canvas.
void paint_far_hills(Canvas& canvas, int offset);

}  // namespace veldorin::art
