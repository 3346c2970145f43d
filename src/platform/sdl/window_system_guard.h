// What the window system may do to the window from outside. A window can be destroyed by another
// program (a window manager's kill, a tool) without the polite request to close: the show must
// then end in order, as if the viewer had closed it, and the errors the window system reports
// about the vanished window must not end the process on the spot.
#pragma once

#include <SDL.h>

namespace veldorin::platform {

// Before SDL starts its video: makes the handler of window-system errors one that notes them, so
// that it stays in place through SDL's own start and shutdown.
void prepare_window_system();

// After the window system has started: its errors are noted instead of ending the process, and
// the destruction of windows is reported as SDL_SYSWMEVENT.
void guard_window_system();

// True when `e` says that `window` was destroyed from outside, or an error said it no longer
// exists.
bool window_destroyed(const SDL_Event& e, SDL_Window* window);
bool window_reported_missing(SDL_Window* window);

}  // namespace veldorin::platform
