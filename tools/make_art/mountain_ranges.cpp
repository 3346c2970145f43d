// The mountains along the horizon: a distant range, pale and close to the colour of the sky, and
// the main range in front of it, each drawn from a hand-placed silhouette. Every summit sends a
// spur down its face and every saddle a gully, so each mountain shows a face turned toward the
// moon (snow with rock bands) and one turned away (shadow), and both thin into the valley's
// haze toward their feet.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "colour_map.h"
#include "night_sky.h"
#include "shapes.h"

namespace veldorin::art {

namespace {

// The moon's panorama column: faces turned toward it are lit.
constexpr int kMoonPanoramaX = -24;

struct Vertex {
  int x, y;
  char kind;  // 's' summit, 'v' saddle, '.' a shoulder of the outline only
};

struct Range {
  std::vector<Vertex> outline;  // panorama x ascending
  int spur_slant8;              // how far a spur leans per row down, in eighths of a column
  int foot;                     // the row by which the range has vanished into the haze
};

const Range& distant_range() {
  static const Range range{{{-340, 92, 'v'},
                            {-250, 86, 's'},
                            {-190, 93, 'v'},
                            {-120, 84, 's'},
                            {-60, 90, 'v'},
                            {-10, 85, 's'},
                            {30, 92, 'v'},
                            {72, 80, 's'},
                            {84, 82, '.'},
                            {110, 90, 'v'},
                            {160, 84, '.'},
                            {204, 73, 's'},
                            {222, 79, '.'},
                            {250, 88, 'v'},
                            {300, 80, 's'},
                            {340, 90, 'v'}},
                           6,
                           98};
  return range;
}

const Range& main_range() {
  static const Range range{
      {{-340, 100, 'v'}, {-280, 95, 's'}, {-230, 101, 'v'}, {-160, 92, 's'}, {-140, 94, '.'},
       {-100, 100, 'v'}, {-50, 94, 's'},  {-15, 99, 'v'},   {12, 90, 's'},   {26, 93, '.'},
       {38, 88, 's'},    {62, 99, 'v'},   {84, 96, '.'},    {100, 100, 'v'}, {136, 84, '.'},
       {150, 76, 's'},   {156, 79, '.'},  {178, 96, 'v'},   {196, 93, 's'},  {214, 97, 'v'},
       {236, 89, 's'},   {244, 88, '.'},  {262, 88, 's'},   {284, 99, 'v'},  {312, 95, 's'},
       {340, 101, 'v'}},
      -5,
      106};
  return range;
}

int outline_top(const Range& r, int x) {
  const auto& v = r.outline;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    if (x < v[i].x || x > v[i + 1].x) continue;
    const int dx = v[i + 1].x - v[i].x;
    // Rounded so that a slope steps evenly.
    return v[i].y + ((v[i + 1].y - v[i].y) * (x - v[i].x) * 2 + dx) / (2 * dx);
  }
  return 200;
}

// Which face of which mountain the pixel lies on: the spur of each summit and the gully of each
// saddle run down the face, leaning by the range's slant, and divide it.
struct Face {
  bool faces_left;  // between a saddle's gully and the next summit's spur
  int from_line;    // columns from the spur (or gully) line that bounds the face on its high side
  int period;       // spacing of this mountain's rock bands
};

Face face_at(const Range& r, int x, int y) {
  const auto& v = r.outline;
  int last_line_x = -1000;
  char last_kind = 'v';
  int index = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i].kind == '.') continue;
    const int line_x = v[i].x + (y - v[i].y) * r.spur_slant8 / 8 * (v[i].kind == 's' ? 1 : -1);
    if (line_x > x) {
      const bool faces_left = v[i].kind == 's';
      const int from = faces_left ? line_x - x : x - last_line_x;
      return {faces_left, from, 5 + (index * 3) % 4};
    }
    last_line_x = line_x;
    last_kind = v[i].kind;
    ++index;
  }
  (void)last_kind;
  return {false, x - last_line_x, 6};
}

bool lit_by_moon(bool faces_left, int panorama_x) {
  return faces_left ? kMoonPanoramaX < panorama_x : kMoonPanoramaX > panorama_x;
}

// Rock bands: slanted strokes down the fall line, drawn on a diagonal hatch rather than the
// square pattern of the snow, so rock and snow keep their own texture.
bool rock_band(const Face& f, int y, int top) {
  const int depth = y - top;
  if (depth < 2) return false;
  const int u = f.from_line + depth / 3;
  return u % f.period == 0 || (depth > 6 && u % f.period == 1 && (depth & 1));
}
bool hatch_on(int amount8, int x, int y) {
  return ((x + 2 * y) & 7) < amount8;
}

void paint_range(Canvas& c, int offset, const Range& r, const Ramp& ramp, int shade, int rock_lit,
                 int rock_shade, int lit, int bright, int haze) {
  for (int x = c.left(); x <= c.right(); ++x) {
    const int px = x + offset;
    const int top = outline_top(r, px);
    for (int y = std::max(top, c.top()); y <= c.bottom(); ++y) {
      const Face f = face_at(r, px, y);
      const bool lit_face = lit_by_moon(f.faces_left, px);
      const int depth = y - top;
      int colour;
      if (lit_face) {
        colour = depth == 0 || (f.from_line <= 1 && depth < 6) ? bright : lit;
        if (rock_band(f, y, top) && hatch_on(5, x, y)) colour = rock_lit;
      } else {
        colour = f.from_line <= 1 && depth > 0 ? rock_shade : shade;
        if (depth == 0) colour = lit;  // the crest still catches the moon
        if (rock_band(f, y, top) && hatch_on(4, x, y)) colour = rock_shade;
      }
      // The valley's haze takes over toward the foot.
      const int mist16 = std::clamp((y - (r.foot - 10)) * 16 / 10, 0, 16);
      if (dither_on(mist16, x, y)) colour = haze;
      c.set(x, y, ramp[colour]);
    }
  }
}

}  // namespace

int mountain_top(int panorama_x) {
  return std::min(outline_top(distant_range(), panorama_x), outline_top(main_range(), panorama_x));
}

void paint_mountains(Canvas& c, int offset) {
  paint_range(c, offset, distant_range(), ink::kDistantRange, 0, 0, 0, 1, 2, 3);
  paint_range(c, offset, main_range(), ink::kFarHills, 1, 2, 0, 3, 4, 5);
}

}  // namespace veldorin::art
