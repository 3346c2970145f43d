// Cutting a segment down to the part inside the clipping rectangle, in whole-pixel arithmetic.
#pragma once

#include "display/coordinates.h"
#include "display/screen.h"

namespace veldorin {

// Moves the ends of the segment p1-p2 onto the edges of `clip` until both lie inside. Returns
// false, leaving the ends in an unspecified place, when no part of the segment is inside.
// An intersection that leaves 16-bit arithmetic fails with "Overflow".
//
// The ends may come back exchanged: once the first end has been moved inside while the second is
// still outside, the two swap places, so the order in which ends were moved decides which one is
// called first afterwards.
bool clip_segment(PixelPoint& p1, PixelPoint& p2, const ClipRect& clip);

}  // namespace veldorin
