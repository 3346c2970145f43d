// Building blocks shared by the two pictures: walls, windows, doors, snowy roof edges and
// snow fields, each shaded for moonlight from above and warm light from the windows.
#pragma once

#include <vector>

#include "canvas.h"
#include "seeded_random.h"
#include "shapes.h"

namespace veldorin::art {

struct Box {
  int x0, y0, x1, y1;  // inclusive
};

// Calls paint(x, y) for each pixel of the box.
template <typename Paint>
void fill_box(const Box& b, Paint paint) {
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x) paint(x, y);
}

// A gable's roof line: the top of its trim, from eave to apex to eave.
struct Gable {
  Point left, apex, right;
};

// Snow lying on the trim above the roof line and the dark fascia board that carries the lights:
// from one row above the roof line to board_rows - 1 rows below it.
// The moon stands to the right, so slopes falling to the right catch more of it.
void paint_gable_trim(Canvas& c, const Gable& g, int snow_rows, int board_rows,
                      SeededRandom& random);

// A wall of boards or plaster below a roof profile: dark under the eaves, lifting toward the
// snow that lights it from below; vertical seams every seam columns (0: none).
void paint_wall(Canvas& c, const Ramp& ramp, int x0, int x1, const Profile& roof, int roof_gap,
                int flat_top, int bottom, int seam);

// A lit or dark window with its frame, cross bars, snowy sill and the light it throws.
void paint_window(Canvas& c, const Box& glass, const Ramp& window, bool cross, bool arched);

// A plank door in a frame; a lit pane in the colours of pane (none when nullptr), the wreath
// when asked for.
void paint_door(Canvas& c, const Box& door, const Ramp* pane, bool wreath);

// The light of the window glass thrown on the snow from row top on, depth rows toward us, with
// the shadows of its cross bars when it has them: converts the snow shade that the glow colours
// stand in for, brightest near the wall.
void paint_light_pool(Canvas& c, const Box& glass, int top, int depth, bool cross,
                      const Ramp& window);

// Short icicles and snow drips along the lower edge of a trim.
void paint_icicles(Canvas& c, const Profile& edge, int offset, int x0, int x1,
                   SeededRandom& random);

}  // namespace veldorin::art
