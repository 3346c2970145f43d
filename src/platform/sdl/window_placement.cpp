/*
 * Asks the X server directly about a window and moves it there, through Xlib functions looked up
 * by name at run time. Each public function first resolves the window's X11 handle and the
 * functions it needs, and gives a fixed fallback answer when one of them is absent; a build
 * without SDL's X11 driver gives that same answer. The check for a window manager reads window
 * properties through one shared helper.
 */
#include "platform/sdl/window_placement.h"

#include <SDL_syswm.h>

#include <cstring>

#include "platform/sdl/x11_functions.h"

namespace veldorin::platform {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
using GetWindowAttributes = Status (*)(Display*, Window, XWindowAttributes*);
using InternAtom = Atom (*)(Display*, const char*, Bool);
using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                  unsigned long*, unsigned long*, unsigned char**);
using Free = int (*)(void*);
using MoveResizeWindow = int (*)(Display*, Window, int, int, unsigned int, unsigned int);
using RaiseWindow = int (*)(Display*, Window);
using Flush = int (*)(Display*);
using Sync = int (*)(Display*, Bool);

constexpr Atom WINDOW_TYPE = 33;  // XA_WINDOW

// The window a window property names, or 0.
Window window_property(Display* display, Window of, Atom property) {
  // Both functions are looked up before the request, so that a reply is never fetched that could
  // not be freed.
  const auto get = x11_function_as<GetWindowProperty>("XGetWindowProperty");
  const auto free = x11_function_as<Free>("XFree");
  if (get == nullptr || free == nullptr) return 0;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  Window named = 0;
  // Offset 0 and length 1 count 32-bit units, so at most one window id is fetched.
  if (get(display, of, property, 0, 1, False, WINDOW_TYPE, &type, &format, &items, &after, &data) ==
          Success &&
      data != nullptr) {
    if (type == WINDOW_TYPE && format == 32 && items == 1) {
      // Xlib hands format 32 items over as C longs, 8 bytes each on 64-bit Linux, hence the read
      // through unsigned long.
      named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    }
  }
  // Xlib may allocate data even when the type does not match or the property is empty, so it is
  // freed whatever was found.
  if (data != nullptr) free(data);
  return named;
}
#endif

}  // namespace

std::optional<PixelRect> window_geometry([[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = x11_window_of(window);
  const auto get = x11_function_as<GetWindowAttributes>("XGetWindowAttributes");
  if (!x || get == nullptr) return std::nullopt;
  XWindowAttributes a{};
  // XGetWindowAttributes returns 0 on failure.
  if (get(x->display, x->window, &a) == 0) return std::nullopt;
  return PixelRect{a.x, a.y, a.width, a.height};
#else
  return std::nullopt;
#endif
}

bool window_manager_present([[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = x11_window_of(window);
  const auto intern = x11_function_as<InternAtom>("XInternAtom");
  const auto sync = x11_function_as<Sync>("XSync");
  // What cannot be asked counts as present, since false is kept for a known absence.
  if (!x || intern == nullptr || sync == nullptr) return true;
  // A running manager names a window of its own on the root window, and that window names itself
  // the same way; a name left behind by a manager that has gone names a window that is gone.
  const Atom check = intern(x->display, "_NET_SUPPORTING_WM_CHECK", True);
  // With True, XInternAtom creates nothing: 0 means no client has used the name on this server.
  if (check == 0) return false;
  const Window root = DefaultRootWindow(x->display);
  const Window named = window_property(x->display, root, check);
  if (named == 0) return false;
  const bool present = window_property(x->display, named, check) == named;
  // A named window that is gone answers with an error, which must not stand for ours later.
  sync(x->display, False);
  return present;
#else
  return true;
#endif
}

bool place_window([[maybe_unused]] SDL_Window* window, [[maybe_unused]] const PixelRect& place) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = x11_window_of(window);
  const auto move = x11_function_as<MoveResizeWindow>("XMoveResizeWindow");
  const auto raise = x11_function_as<RaiseWindow>("XRaiseWindow");
  const auto flush = x11_function_as<Flush>("XFlush");
  if (!x || move == nullptr || raise == nullptr || flush == nullptr) return false;
  // Checked before the casts below, where a width of -1 would become 4294967295.
  if (place.width <= 0 || place.height <= 0) return false;
  move(x->display, x->window, place.x, place.y, static_cast<unsigned int>(place.width),
       static_cast<unsigned int>(place.height));
  raise(x->display, x->window);
  // Xlib buffers requests; XFlush sends them without waiting, so true means sent, not carried out.
  flush(x->display);
  return true;
#else
  return false;
#endif
}

}  // namespace veldorin::platform
