// The display's screens as the window system counts them (a desktop over two monitors has two):
// which one the window goes on, and the room its desktop leaves for a window.
#pragma once

#include <string>

#include "platform/sdl/picture_fit.h"

namespace veldorin::platform {

// The size of `screen`'s desktop that windows may take (without panels and docks), or its whole
// size where the window system does not tell; 1024 x 768 when the screen cannot be asked at all.
PixelSize usable_desktop(int screen);

// True when the display has `screen` (0 is the first). Otherwise false with a message that names
// how many screens there are, for the viewer who asked for it.
bool screen_exists(int screen, std::string& why);

}  // namespace veldorin::platform
