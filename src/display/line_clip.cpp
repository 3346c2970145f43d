#include "display/line_clip.h"

#include <cstdint>
#include <utility>

#include "host/errors.h"

namespace veldorin {
namespace {

constexpr int LEFT_OF = 1;
constexpr int RIGHT_OF = 2;
constexpr int ABOVE = 4;
constexpr int BELOW = 8;

int outcode(PixelPoint p, const ClipRect& clip) {
  int code = 0;
  if (p.x < clip.left) code |= LEFT_OF;
  if (p.x > clip.right) code |= RIGHT_OF;
  if (p.y < clip.top) code |= ABOVE;
  if (p.y > clip.bottom) code |= BELOW;
  return code;
}

// Every quantity of the intersection is a 16-bit word; one that does not fit is an overflow.
std::int64_t word(std::int64_t value) {
  if (value < -32768 || value > 32767) raise_error(ERR_OVERFLOW);
  return value;
}

// The coordinate along the edge where the segment from (a, b) to (a_other, b_other) crosses
// a = edge. Whole-number division leaves a remainder, whose share of the step is rounded to the
// nearest pixel, halves away from zero.
int cross_edge(int a, int b, int a_other, int b_other, int edge) {
  const std::int64_t span = word(std::int64_t{a_other} - a);  // never 0: the ends lie apart
  const std::int64_t reach = word(std::int64_t{edge} - a);
  const std::int64_t rise = word(std::int64_t{b_other} - b);
  const std::int64_t quotient = rise / span;
  const std::int64_t remainder = rise - quotient * span;
  const std::int64_t twice_share = (2 * remainder * reach) / span;
  const std::int64_t share = twice_share >= 0 ? (twice_share + 1) >> 1 : twice_share >> 1;
  const std::int64_t whole_steps = word(quotient * reach);
  return static_cast<int>(word(word(b + whole_steps) + share));
}

}  // namespace

bool clip_segment(PixelPoint& p1, PixelPoint& p2, const ClipRect& clip) {
  int code1 = outcode(p1, clip);
  int code2 = outcode(p2, clip);
  for (;;) {
    if ((code1 | code2) == 0) return true;
    if ((code1 & code2) != 0) return false;
    const bool move_first = code1 != 0;
    PixelPoint& moved = move_first ? p1 : p2;
    const PixelPoint other = move_first ? p2 : p1;
    const int code = move_first ? code1 : code2;
    if (code & LEFT_OF) {
      moved = {clip.left, cross_edge(moved.x, moved.y, other.x, other.y, clip.left)};
    } else if (code & RIGHT_OF) {
      moved = {clip.right, cross_edge(moved.x, moved.y, other.x, other.y, clip.right)};
    } else if (code & ABOVE) {
      moved = {cross_edge(moved.y, moved.x, other.y, other.x, clip.top), clip.top};
    } else {
      moved = {cross_edge(moved.y, moved.x, other.y, other.x, clip.bottom), clip.bottom};
    }
    (move_first ? code1 : code2) = outcode(moved, clip);
    if (move_first && code1 == 0 && code2 != 0) {
      std::swap(p1, p2);
      std::swap(code1, code2);
    }
  }
}

}  // namespace veldorin
