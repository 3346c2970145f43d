// Where the window really is on the window system, and moving it there without a window manager.
// SDL's idea of the window's size follows its own requests: asked for the full screen with no
// window manager to carry the request out, it takes the window to be as large as the screen
// while the window keeps its size. These ask the window system itself.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/sdl/picture_fit.h"

namespace veldorin::platform {

// The window's place and size in pixels as the window system has them, where it can be asked.
std::optional<PixelRect> window_geometry(SDL_Window* window);

// False when the window system is known to run without a window manager, so that nobody acts on
// a request to make the window fill the screen.
bool window_manager_present(SDL_Window* window);

// Places the window at `place` on the window system and above the others: what a window manager
// would do for a full screen.
bool place_window(SDL_Window* window, const PixelRect& place);

}  // namespace veldorin::platform
