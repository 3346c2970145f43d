// The first picture: a wide snowy valley under the dusk sky, which the panorama then pushes
// out to the right. Its left edge meets the village's right edge.
#pragma once

#include "canvas.h"

namespace veldorin::art {

Canvas draw_landscape();

}  // namespace veldorin::art
