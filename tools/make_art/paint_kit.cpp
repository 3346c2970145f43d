#include "paint_kit.h"

#include <algorithm>
#include <cstdlib>

#include "colour_map.h"

namespace veldorin::art {

void paint_gable_trim(Canvas& c, const Gable& g, int snow_rows, int board_rows,
                      SeededRandom& random) {
  const Profile line({g.left, g.apex, g.right});
  for (int x = line.x_min() - 2; x <= line.x_max() + 2; ++x) {
    const bool overhang = x < line.x_min() || x > line.x_max();
    const int y0 = overhang ? line.y(std::clamp(x, line.x_min(), line.x_max())) + 1 : line.y(x);
    const bool lit_side = x > g.apex.x;
    // The snow sits on the board's top edge: a bright crest, then shade toward its lip.
    const int lumps = random.below(4) == 0 ? 1 : 0;
    for (int r = 0; r < snow_rows + lumps; ++r) {
      const int y = y0 - 1 - snow_rows - lumps + r;
      const int from_top = r - lumps;
      int level = lit_side ? 14 - from_top * 2 : 12 - from_top * 2;
      if (from_top < 0) level = lit_side ? 13 : 11;
      if (r == snow_rows + lumps - 1) level -= 2;  // the lip curls under into shadow
      c.set(x, y, ink::kSnow.pick(level * 16 + 4, x, y));
    }
    if (overhang) continue;
    // The fascia: a dark board from one row above the roof line, wide enough for the strands
    // of lights nailed along it, its top edge catching the moon.
    for (int r = -1; r < board_rows; ++r) {
      const int y = y0 + r;
      int level = r == -1 ? 4 : (r == board_rows - 1 ? 1 : 3);
      if (r == 0 || (r < board_rows - 1 && !lit_side && dither_on(6, x, y))) level = 2;
      c.set(x, y, ink::kWood[level]);
    }
  }
}

void paint_wall(Canvas& c, const Ramp& ramp, int x0, int x1, const Profile& roof, int roof_gap,
                int flat_top, int bottom, int seam) {
  for (int x = x0; x <= x1; ++x) {
    int top = flat_top;
    // The larger y is the lower row, so the wall starts below both the flat top and the roof.
    // Columns outside the profile fall back to flat_top, since y() may only be asked where
    // covers() holds.
    if (roof.covers(x)) top = std::max(top, roof.y(x) + roof_gap);
    for (int y = top; y <= bottom; ++y) {
      const int depth = y - top;
      // Deep shade under the eaves, then the snow's reflected light from below.
      int level16 = depth < 3 ? 8 + depth * 4 : 20 + (y - 95) * 36 / 30;
      // Below the eaves the shade climbs with the absolute row: 20 at row 95, 56 at row 125. The
      // clamp needs a ramp of at least two shades, or its bounds cross.
      level16 = std::clamp(level16, 4, 16 * (ramp.count - 1) - 4);
      // Seams are cut after the clamp and may push the shade below zero; pick() then settles on
      // the ramp's darkest colour.
      if (seam > 0 && (x - x0) % seam == 0) level16 -= 14;
      if (seam > 0 && (x - x0) % seam == 1) level16 += 4;
      c.set(x, y, ramp.pick(level16, x, y));
    }
  }
}

void paint_window(Canvas& c, const Box& g, const Ramp& w, bool cross, bool arched) {
  // Frame.
  for (int y = g.y0 - 1; y <= g.y1 + 1; ++y) {
    for (int x = g.x0 - 1; x <= g.x1 + 1; ++x) {
      // An arch leaves the frame's two top corners unpainted, so the wall shows there, and the
      // glass corners below turn to wood instead.
      if (arched && y == g.y0 - 1 && (x == g.x0 - 1 || x == g.x1 + 1)) continue;
      c.set(x, y, ink::kWood[y == g.y1 + 1 ? 2 : 1]);
    }
  }
  const int width = g.x1 - g.x0 + 1, height = g.y1 - g.y0 + 1;
  const int mx = (g.x0 + g.x1) / 2, my = (g.y0 + g.y1) / 2;
  const bool curtains = width >= 7;
  for (int y = g.y0; y <= g.y1; ++y) {
    for (int x = g.x0; x <= g.x1; ++x) {
      if (arched && y == g.y0 && (x == g.x0 || x == g.x1)) {
        c.set(x, y, ink::kWood[1]);
        continue;
      }
      // The room's lamp glows in the middle, a little low; curtains hang at the sides.
      const int dx = std::abs(2 * x - (g.x0 + g.x1));
      // Distances are doubled to keep half pixels in integers; the extra 2 moves the glow's centre
      // down one row.
      const int dy = std::abs(2 * y - (g.y0 + g.y1) - 2);
      int level = ink::kGlass;
      // This bounds a diamond. A pane 7 wide and 9 high has the limit 42, so its centre row is
      // bright for dx up to 4, two columns either side of the middle. The tests that follow
      // override it, the top edge last.
      if (dx * height + dy * width < width * height * 2 / 3) level = ink::kGlassBright;
      if (dx <= 1 && dy <= 1 && width >= 5 && height >= 6) level = ink::kGlassCore;
      const bool at_side = x == g.x0 || x == g.x1 || (cross && (x == mx - 1 || x == mx + 1));
      if (curtains && at_side && y < g.y1 - height / 4) level = ink::kGlassEdge;
      if (y == g.y0 && height >= 5) level = ink::kGlassEdge;
      c.set(x, y, w[level]);
    }
  }
  if (cross) {
    for (int y = g.y0; y <= g.y1; ++y) c.set(mx, y, ink::kWood[1]);
    for (int x = g.x0; x <= g.x1; ++x) c.set(x, my, ink::kWood[1]);
  }
  // Snow on the sill.
  for (int x = g.x0 - 2; x <= g.x1 + 2; ++x) {
    c.set(x, g.y1 + 2, ink::kSnow[x <= g.x0 - 2 || x >= g.x1 + 2 ? 9 : 12]);
  }
  // This row covers the frame's bottom edge, so it has to come after the frame loop.
  for (int x = g.x0 - 1; x <= g.x1 + 1; ++x) c.set(x, g.y1 + 1, ink::kSnow[x > mx ? 14 : 13]);
}

void paint_door(Canvas& c, const Box& d, const Ramp* pane, bool wreath) {
  for (int y = d.y0 - 1; y <= d.y1; ++y) {
    for (int x = d.x0 - 1; x <= d.x1 + 1; ++x) {
      if (x == d.x0 - 1 || x == d.x1 + 1 || y == d.y0 - 1) {
        c.set(x, y, ink::kWood[3]);
        continue;
      }
      // Planks: seams every third column, the lower panel a touch lighter.
      int level = (x - d.x0) % 3 == 2 ? 0 : 1;
      if (y > (d.y0 + d.y1) / 2 && level == 1 && dither_on(6, x, y)) level = 2;
      c.set(x, y, ink::kWood[level]);
    }
  }
  // A small lit pane at the top of the door, unless strands of lights hang over it.
  const int mid = (d.x0 + d.x1) / 2;
  if (pane != nullptr) {
    for (int y = d.y0 + 2; y <= d.y0 + 4; ++y)
      for (int x = mid - 1; x <= mid + 1; ++x) c.set(x, y, (*pane)[y == d.y0 + 2 ? 1 : 2]);
  }
  if (wreath) {
    const int wy = d.y0 + (d.y1 - d.y0) * 2 / 5;
    for (int dy = -3; dy <= 3; ++dy) {
      for (int dx = -3; dx <= 3; ++dx) {
        const int r2 = dx * dx + dy * dy;
        if (r2 > 11 || r2 < 3) continue;
        const int level = dx + dy > 0 ? 3 : (dx + dy < -1 ? 1 : 2);
        c.set(mid + dx, wy + dy, ink::kFir[level + 1]);
      }
    }
    c.set(mid - 1, wy + 3, ink::kBerry[1]);
    c.set(mid + 1, wy + 3, ink::kBerry[1]);
    c.set(mid, wy + 3, ink::kBerry[0]);
    c.set(mid, wy + 4, ink::kBerry[0]);
    c.set(mid + 2, wy - 2, ink::kBerry[1]);
    c.set(mid - 2, wy + 1, ink::kBerry[1]);
  }
}

void paint_light_pool(Canvas& c, const Box& glass, int top, int depth, bool cross, const Ramp& w) {
  const std::uint8_t shadow = ink::kSnow[ink::kHouseShadowSnowLevel];
  const int mid2 = glass.x0 + glass.x1;
  for (int r = 0; r < depth; ++r) {
    const int y = top + r;
    // The window's shape thrown on the snow: a little narrower than the glass near the wall,
    // spreading as it falls away toward us.
    const int left = glass.x0 + 1 - r / 2, right = glass.x1 - 1 + r / 2;
    // Full light from the panes, a rim of the fainter glow round them, and a last row that
    // breaks up into the shade.
    const int base = r < depth - 3 ? 4 : (r < depth - 1 ? 2 : 1);
    // The cross bars throw their shadows into the pool.
    const bool transom = cross && r == depth * 2 / 5;
    for (int x = left; x <= right; ++x) {
      if (c.at(x, y) != shadow) continue;
      int q = base;
      const bool rim = x == left || x == right;
      const bool mullion = cross && std::abs(2 * x - mid2) <= 1;
      if (rim || mullion || transom) q = std::min(q, 2);
      // Only the shadowed snow changes, and both glow colours equal it while the window is
      // dark, so a dark window's pool is invisible.
      const bool seam = ((x + y) & 1) != 0;
      if (q >= 4 || (q == 3 && seam))
        c.set(x, y, w[ink::kSnowGlowStrong]);
      else if (q >= 2 || (q == 1 && seam))
        c.set(x, y, w[ink::kSnowGlowWeak]);
    }
  }
}

void paint_icicles(Canvas& c, const Profile& edge, int offset, int x0, int x1,
                   SeededRandom& random) {
  for (int x = x0; x <= x1; ++x) {
    // A number is drawn only for covered columns, so a changed edge also shifts the random
    // sequence for whatever follows.
    if (!edge.covers(x) || random.below(5) != 0) continue;
    const int length = 1 + random.below(3);
    const int y = edge.y(x) + offset;
    for (int i = 0; i < length; ++i) c.set(x, y + i, ink::kSnow[i == 0 ? 13 : 11 - i]);
  }
}

}  // namespace veldorin::art
