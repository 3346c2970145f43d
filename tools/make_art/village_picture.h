// The second picture: the village the light strings decorate, as it stands on the screen's
// band (columns 0..319, rows 50..149) once the panorama has scrolled in.
#pragma once

#include "canvas.h"

namespace veldorin::art {

Canvas draw_village();

}  // namespace veldorin::art
