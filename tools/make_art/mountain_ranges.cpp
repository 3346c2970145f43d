// The mountains along the horizon in three planes: a distant range nearly the colour of the sky,
// the main range, and craggy foothills in front of it, each drawn from a hand-placed silhouette
// whose ridgeline is broken into crags. Every summit sends a spur down its face and every saddle
// a gully, so each mountain shows a face turned toward the moon and one turned away; rock ribs
// run down the fall line between snowfields and are crossed by snow ledges. The nearer the
// plane, the darker it is and the more rock it shows. Mist lies in the valley at the foot of
// each plane, standing higher in the saddles and falling away under the summits.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "colour_map.h"
#include "night_sky.h"
#include "seeded_random.h"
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
  int foot;                     // the row by which the range has vanished into the mist
  int crag_rows;                // how deep the crags bite into the ridgeline at most
  int rock_share;               // 0..255: how much of a face is bare rock
  std::uint32_t seed;
};

// The colours a range is painted with.
struct Inks {
  std::uint8_t shade_rock, shade_snow, lit_rock, lit_snow, bright_snow, haze, thin_haze;
};

const Range& distant_range() {
  static const Range range{
      {{-340, 92, 'v'}, {-250, 86, 's'}, {-190, 93, 'v'}, {-120, 84, 's'}, {-60, 90, 'v'},
       {-10, 85, 's'},  {30, 92, 'v'},   {72, 80, 's'},   {84, 82, '.'},   {110, 90, 'v'},
       {160, 84, '.'},  {186, 80, '.'},  {192, 77, '.'},  {204, 73, 's'},  {210, 76, '.'},
       {216, 79, '.'},  {224, 81, '.'},  {230, 79, '.'},  {238, 84, '.'},  {250, 88, 'v'},
       {300, 80, 's'},  {340, 90, 'v'}},
      6,
      98,
      2,
      90,
      11};
  return range;
}

const Range& main_range() {
  static const Range range{
      {{-340, 100, 'v'}, {-280, 95, 's'}, {-230, 101, 'v'}, {-160, 92, 's'}, {-140, 94, '.'},
       {-100, 100, 'v'}, {-50, 94, 's'},  {-15, 99, 'v'},   {12, 90, 's'},   {26, 93, '.'},
       {38, 88, 's'},    {62, 99, 'v'},   {84, 96, '.'},    {100, 100, 'v'}, {118, 92, '.'},
       {124, 92, '.'},   {136, 84, '.'},  {141, 83, '.'},   {150, 76, 's'},  {153, 78, '.'},
       {156, 78, '.'},   {160, 82, '.'},  {165, 83, '.'},   {178, 96, 'v'},  {196, 93, 's'},
       {214, 97, 'v'},   {230, 91, '.'},  {236, 89, 's'},   {240, 91, '.'},  {244, 88, '.'},
       {262, 88, 's'},   {266, 90, '.'},  {284, 99, 'v'},   {312, 95, 's'},  {340, 101, 'v'}},
      -5,
      106,
      4,
      165,
      23};
  return range;
}

// Set in the main range's saddles, so that its summits stand clear above them.
const Range& foot_hills() {
  static const Range range{
      {{-340, 106, 'v'}, {-300, 99, 's'},  {-262, 105, 'v'}, {-214, 97, 's'}, {-190, 101, '.'},
       {-170, 106, 'v'}, {-120, 100, 's'}, {-80, 107, 'v'},  {-30, 98, 's'},  {0, 103, 'v'},
       {28, 106, '.'},   {60, 95, 's'},    {74, 98, '.'},    {92, 106, 'v'},  {122, 104, '.'},
       {182, 94, 's'},   {196, 99, '.'},   {222, 106, 'v'},  {250, 100, 's'}, {268, 104, 'v'},
       {292, 96, 's'},   {340, 106, 'v'}},
      4,
      113,
      3,
      175,
      37};
  return range;
}

std::uint32_t hash(std::int64_t k, std::uint32_t seed) {
  SeededRandom r(static_cast<std::uint64_t>(k) * 0x9E3779B97F4A7C15ull + seed);
  return static_cast<std::uint32_t>(r.next() >> 40);
}
int floor_div(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Value noise joined by straight runs, 0..255: broken and angular, like rock.
int jagged_noise(int x, int period, std::uint32_t seed) {
  const int k = floor_div(x, period);
  const int a = static_cast<int>(hash(k, seed) & 255),
            b = static_cast<int>(hash(k + 1, seed) & 255);
  return a + (b - a) * (x - k * period) / period;
}

int smooth_outline(const Range& r, int x) {
  const auto& v = r.outline;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    if (x < v[i].x || x > v[i + 1].x) continue;
    const int dx = v[i + 1].x - v[i].x;
    // Rounded so that a slope steps evenly.
    return v[i].y + ((v[i + 1].y - v[i].y) * (x - v[i].x) * 2 + dx) / (2 * dx);
  }
  return 200;
}

// The ridgeline: crags bite into it, deepest high up where the rock is bare, and the summits
// keep their points.
int outline_top(const Range& r, int x) {
  const int top = smooth_outline(r, x);
  if (top >= 200) return top;
  const int height = r.foot - top;
  const int bite_rows = std::clamp(r.crag_rows * height / 14, 0, r.crag_rows);
  const int bite =
      (jagged_noise(x, 5, r.seed) * 2 + jagged_noise(x, 2, r.seed + 1)) * bite_rows / (3 * 255);
  int near_summit = 1000;
  for (const Vertex& v : r.outline)
    if (v.kind == 's') near_summit = std::min(near_summit, std::abs(v.x - x));
  return top + (near_summit <= 1 ? 0 : bite);
}

// Which face of which mountain the pixel lies on: the spur of each summit and the gully of each
// saddle run down the face, leaning by the range's slant, and divide it.
struct Face {
  bool faces_left;  // between a saddle's gully and the next summit's spur
  int from_line;    // columns from the spur (or gully) line that bounds the face on its high side
  int index;        // which face, counted from the left
};

Face face_at(const Range& r, int x, int y) {
  const auto& v = r.outline;
  int last_line_x = -1000;
  int index = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i].kind == '.') continue;
    const int line_x = v[i].x + (y - v[i].y) * r.spur_slant8 / 8 * (v[i].kind == 's' ? 1 : -1);
    if (line_x > x) {
      const bool faces_left = v[i].kind == 's';
      const int from = faces_left ? line_x - x : x - last_line_x;
      return {faces_left, from, index};
    }
    last_line_x = line_x;
    ++index;
  }
  return {false, x - last_line_x, index};
}

bool lit_by_moon(bool faces_left, int panorama_x) {
  return faces_left ? kMoonPanoramaX < panorama_x : kMoonPanoramaX > panorama_x;
}

// Rock ribs run down the fall line, a few columns wide, leaning as the face leans and thinning
// out toward the foot, where the snow lies deeper; snow ledges cross them on a slant.
bool bare_rock(const Range& r, const Face& f, int depth) {
  if (depth < 2) return false;
  const int u = f.from_line + depth / 3;
  const std::uint32_t seed = r.seed * 131 + static_cast<std::uint32_t>(f.index);
  const int rib = jagged_noise(u, 5, seed);
  const int fade = std::clamp((depth - 8) * 5, 0, 70);
  if (rib < 255 - r.rock_share + fade) return false;
  const int ledge_period = 6 + static_cast<int>(seed % 3);
  return (depth + f.from_line / 3 + static_cast<int>(seed % 5)) % ledge_period != 0;
}

// Where the mist of the valley begins in a column: higher where the mountain is low.
int haze_top(const Range& r, int panorama_x, int top) {
  const int lowness = std::clamp((top - (r.foot - 22)) / 2, 0, 5);
  const int drift = (smooth_noise(panorama_x, 29, r.seed + 7) - 128) / 43;  // -3..2
  return r.foot - 6 - lowness + drift;
}

void paint_range(Canvas& c, int offset, const Range& r, const Inks& ink) {
  for (int x = c.left(); x <= c.right(); ++x) {
    const int px = x + offset;
    const int top = outline_top(r, px);
    const int mist = haze_top(r, px, top);
    for (int y = std::max(top, c.top()); y <= c.bottom(); ++y) {
      const Face f = face_at(r, px, y);
      const bool lit_face = lit_by_moon(f.faces_left, px);
      const int depth = y - top;
      const bool rock = bare_rock(r, f, depth);
      std::uint8_t colour;
      if (lit_face) {
        // The crest and the spur that bound a lit face catch the most light.
        const bool rim = depth <= 1 || (f.from_line <= 2 && depth < 10);
        colour = rock ? ink.lit_rock : (rim ? ink.bright_snow : ink.lit_snow);
      } else {
        colour = rock || (f.from_line <= 1 && depth > 1) ? ink.shade_rock : ink.shade_snow;
        if (depth == 0) colour = ink.lit_snow;  // the crest still catches the moon
      }
      const int into_mist = y - mist;
      const bool seam = ((x + y) & 1) != 0;
      if (into_mist >= 5 || (into_mist == 4 && seam))
        colour = ink.haze;
      else if (into_mist >= 2 || (into_mist == 1 && seam))
        colour = ink.thin_haze;
      c.set(x, y, colour);
    }
  }
}

}  // namespace

int mountain_top(int panorama_x) {
  return std::min({outline_top(distant_range(), panorama_x), outline_top(main_range(), panorama_x),
                   outline_top(foot_hills(), panorama_x)});
}

void paint_mountains(Canvas& c, int offset) {
  const Ramp& d = ink::kDistantRange;
  // The distant range is too far for rock to show dark: its bare rock wears its shade colour.
  paint_range(c, offset, distant_range(),
              {d[0], d[0], d[0], d[1], d[2], d[3], ink::kDistantThinHaze});
  const Ramp& m = ink::kFarHills;
  paint_range(c, offset, main_range(),
              {m[0], m[1], m[2], m[3], m[4], m[5], ink::kFarHillsThinHaze});
  const Ramp& f = ink::kFootHills;
  paint_range(c, offset, foot_hills(), {f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
}

}  // namespace veldorin::art
