// What the window system may do to the window from outside. A window can be destroyed by another
// program (a window manager's kill, a tool) without the polite request to close: the show must
// then end in order, as if the viewer had closed it, and the errors the window system reports
// about the vanished window must not end the process on the spot.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace veldorin::platform {

// Before SDL starts its video: makes the handler of window-system errors one that notes them, so
// that it stays in place through SDL's own start and shutdown. Should the connection to the
// window system break, `lost` is called on whichever thread finds it broken; it must end the
// process there, as nothing more can be done through the window system.
void prepare_window_system(void (*lost)());

// After the window system has started: its errors are noted instead of ending the process, and
// the destruction of windows is reported as SDL_SYSWMEVENT.
void guard_window_system();

// True when `e` says that `window` was destroyed from outside, or an error said it no longer
// exists.
bool window_destroyed(const SDL_Event& e, SDL_Window* window);
bool window_reported_missing(SDL_Window* window);

// Whether the window system holds a window of this id, asked on a connection of its own (SDL
// takes a window of another program on trust, and would read the attributes of a missing one
// as whatever it found on its stack).
bool foreign_window_exists(std::uint32_t id);

// The window a program drawing "on the root window" draws into, asked on a connection of its own:
// the virtual root a desktop may lay over the real one and mark __SWM_VROOT (what the viewer
// sees), or else the root window of the default screen. 0 without an X display.
std::uint32_t root_window_id();

// A window another program made sends its events to that program alone unless asked: the show
// asks for its new sizes, its destruction and what must be drawn again, beside whatever SDL's
// connection already asked of it. Asking for these takes nothing from its owner.
void follow_foreign_window(SDL_Window* window);

}  // namespace veldorin::platform
