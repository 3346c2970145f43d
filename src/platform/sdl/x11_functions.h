// The window system beside SDL: the X11 window under SDL's, and the functions of libX11 found by
// name. SDL opens libX11 for itself and keeps it out of the program's own names, so the few calls
// the live host makes beside SDL are looked up where SDL put them, and the program does not link
// libX11.
#pragma once

#include <SDL_syswm.h>

#include <optional>

namespace veldorin::platform {

#if defined(SDL_VIDEO_DRIVER_X11)
struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

// The X11 connection and window SDL made `window` on; nothing for a null window or one on another
// window system.
std::optional<X11Window> x11_window_of(SDL_Window* window);
#endif

enum class X11Library {
  as_loaded,  // only a library something has loaded already: nullptr otherwise
  load,       // opened when nothing has loaded it yet; the handle stays open, as SDL's own
};

// The function `name` of libX11, or nullptr when the library or the function is not there.
void* x11_function(const char* name, X11Library library = X11Library::as_loaded);

// The same, as the function type `F` the caller declares for it.
template <typename F>
F x11_function_as(const char* name, X11Library library = X11Library::as_loaded) {
  return reinterpret_cast<F>(x11_function(name, library));
}

}  // namespace veldorin::platform
