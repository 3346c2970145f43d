// The screen as the show would present it in each phase, for looking at the artwork before
// (and beside) the show itself: the band after the scroll, the light strings, the palettes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"
#include "evening_palettes.h"

namespace veldorin::art {

using Screen = std::vector<std::uint8_t>;  // 320 x 200 colour indexes, row by row from the top

// Where the finale writes its caption: text row 13 from column 13 on.
inline constexpr int kCaptionRow = 13;
inline constexpr int kCaptionColumn = 13;
// The cleared screen with the caption in colour 255, in the show's own font.
Screen caption_screen();

// Colour 0 everywhere but the band, which shows the picture.
Screen screen_with(const Canvas& picture);
// After frame f of the panorama (0..159): strips 0..f at the left, the first picture pushed
// right by 2f + 2 columns.
Screen scroll_frame(const Canvas& first, const Canvas& village, int frame);
// The band touch-up: colour 0 of columns 250..319, rows 50..149, becomes colour 7.
void touch_up(Screen& screen);
// The light strings in their colour indexes, stepped like the show's patterned lines.
void draw_light_strings(Screen& screen);

// Lamp colours: as the strings are drawn (all dark), at the start of the finale (all lit), and
// in the light show's pale yellow.
enum class Lamps { dark, lit, light_show };
void set_lamps(Palette& palette, Lamps lamps);
// One step of a fade from a to b (step of steps), rounded toward zero as the show does.
Palette blend(const Palette& a, const Palette& b, int step, int steps);

// Writes the screen as RGB, each pixel zoom x zoom. False when the file cannot be written.
bool write_screen_png(const std::string& path, const Screen& screen, const Palette& palette,
                      int zoom);

// Writes every phase of the show as a PNG into dir; false on the first failure.
bool write_previews(const std::string& dir);

}  // namespace veldorin::art
