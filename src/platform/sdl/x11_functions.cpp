/*
 * Takes the X11 handles out of an SDL window and finds libX11 functions at run time, first among
 * the process's global symbols, then in the library itself.
 */
#include "platform/sdl/x11_functions.h"

#include <dlfcn.h>

namespace veldorin::platform {

#if defined(SDL_VIDEO_DRIVER_X11)
std::optional<X11Window> x11_window_of(SDL_Window* window) {
  if (window == nullptr) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  if (info.info.x11.display == nullptr || info.info.x11.window == 0) return std::nullopt;
  return X11Window{info.info.x11.display, info.info.x11.window};
}
#endif

void* x11_function(const char* name, X11Library library) {
  void* f = dlsym(RTLD_DEFAULT, name);
  if (f == nullptr) {
    // With RTLD_NOLOAD, dlopen gives a handle only if the library is already in the process.
    const int no_load = library == X11Library::load ? 0 : RTLD_NOLOAD;
    if (void* lib = dlopen("libX11.so.6", RTLD_NOW | no_load)) f = dlsym(lib, name);
  }
  return f;
}

}  // namespace veldorin::platform
