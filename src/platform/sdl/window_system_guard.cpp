#include "platform/sdl/window_system_guard.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>

namespace veldorin::platform {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

// The last resource the window system called missing; errors arrive on the main thread.
std::atomic<unsigned long> missing_resource{0};

int note_error(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    missing_resource = error->resourceid;
  }
  return 0;
}

bool is_x11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

unsigned long x11_window_of(SDL_Window* window) {
  if (window == nullptr) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}
#endif

}  // namespace

void guard_window_system() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!is_x11()) return;
  void* set = dlsym(RTLD_DEFAULT, "XSetErrorHandler");
  if (set == nullptr) {
    if (void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
      set = dlsym(lib, "XSetErrorHandler");
  }
  if (set != nullptr) reinterpret_cast<SetErrorHandler>(set)(&note_error);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

bool window_destroyed([[maybe_unused]] const SDL_Event& e, [[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr) return false;
  if (e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  return x.type == DestroyNotify && x.xdestroywindow.window != 0 &&
         x.xdestroywindow.window == x11_window_of(window);
#else
  return false;
#endif
}

bool window_reported_missing([[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const unsigned long missing = missing_resource.load();
  return missing != 0 && missing == x11_window_of(window);
#else
  return false;
#endif
}

}  // namespace veldorin::platform
