// The display's screens (a desktop over two monitors has two) as the viewer counts them: which
// one the window opens on, the room its desktop leaves for a window, and the one a full screen
// fills. On X they are the X server's own list of monitors (Xinerama), which also tells apart
// monitors that SDL sees as one display; elsewhere SDL's displays. Window system thread only.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/sdl/picture_fit.h"

namespace veldorin::platform {

// Each screen's place and size on the desktop, in order (0 is the first); empty when the window
// system tells none.
std::vector<PixelRect> desktop_screens();

// True when the display has `screen`. Otherwise false with a message that names how many
// screens there are, for the viewer who asked for it.
bool screen_exists(int screen, std::string& why);

// The part of `screen` that windows may take (without panels and docks, where the desktop says),
// or its whole size; 1024 x 768 at 0, 0 when the screen cannot be asked at all.
PixelRect usable_desktop(int screen);

// The screen a full screen of `window` fills: `preferred` while the window's centre is on it,
// else the first screen under its centre (screens may overlap). Its bounds; false when there is
// no screen under the window.
bool full_screen_bounds(SDL_Window* window, int preferred, PixelRect& bounds);

}  // namespace veldorin::platform
