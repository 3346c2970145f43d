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

// Top row of the wooded hills in a panorama column.
int near_hill_top(int panorama_x);

// The top row of the mountains in a panorama column.
int mountain_top(int panorama_x);
// Paints the mountains along the horizon: a pale distant range and the main range before it,
// their faces turned toward the moon (which stands above the village) snowlit, the others in
// shade, both fading into the valley's haze.
void paint_mountains(Canvas& canvas, int offset);

// The wooded hills of the middle distance, crowded with firs.
int forest_top(int panorama_x);
void paint_forest(Canvas& canvas, int offset);

// The open snow field in front of the forest: its top row, and its shade at a row when its
// top lies at row top.
int field_top(int panorama_x);
int field_level16(int panorama_x, int y, int top);
void paint_field(Canvas& canvas, int offset);

// A long drift across the foreground, its crest lit and its face toward us in shade: across the
// whole valley, rising out of the last columns of the village.
void paint_snow_drift(Canvas& canvas, int offset);

}  // namespace veldorin::art
