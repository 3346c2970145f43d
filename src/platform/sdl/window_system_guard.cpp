#include "platform/sdl/window_system_guard.h"

#include <SDL_syswm.h>

#include <atomic>
#include <cstring>

#include "platform/sdl/x11_functions.h"

namespace veldorin::platform {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using IOErrorHandler = int (*)(Display*);
using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);

std::atomic<void (*)()> connection_lost{nullptr};

// The last resource the window system called missing.
std::atomic<unsigned long> missing_resource{0};

int note_error(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    missing_resource = error->resourceid;
  }
  return 0;
}

// The connection itself is gone (the server ended or was killed). The library ends the process
// after this returns; the show ends first in its own way.
int note_io_error(Display*) {
  if (const auto lost = connection_lost.load()) lost();
  return 0;
}

bool is_x11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

// The X11 id of SDL's window, or 0 (no window has it) when it is none.
unsigned long x11_id_of(SDL_Window* window) {
  const auto x = x11_window_of(window);
  return x ? x->window : 0;
}

// Installs note_error and note_io_error as the process's handlers of window-system errors. `load`
// opens the library when nothing has loaded it yet; the handle stays open for the life of the
// process, as SDL's own.
void install_error_handler(bool load) {
  const X11Library library = load ? X11Library::load : X11Library::as_loaded;
  if (void* set = x11_function("XSetErrorHandler", library)) {
    reinterpret_cast<SetErrorHandler>(set)(&note_error);
  }
  if (void* set = x11_function("XSetIOErrorHandler", library)) {
    reinterpret_cast<SetIOErrorHandler>(set)(&note_io_error);
  }
}

using Connect = Display* (*)(const char*);
using Disconnect = int (*)(Display*);
using GetWindowAttributes = Status (*)(Display*, Window, XWindowAttributes*);
using SelectInput = int (*)(Display*, Window, long);
using Flush = int (*)(Display*);
using DefaultRoot = Window (*)(Display*);
using InternAtom = Atom (*)(Display*, const char*, Bool);
using QueryTree = Status (*)(Display*, Window, Window*, Window*, Window**, unsigned*);
using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                            unsigned long*, unsigned long*, unsigned char**);
using Free = int (*)(void*);
#endif

}  // namespace

void prepare_window_system(void (*lost)()) {
#if defined(SDL_VIDEO_DRIVER_X11)
  connection_lost = lost;
#else
  (void)lost;
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
  // SDL keeps the handler it finds at start and puts it back as it shuts down, just before it
  // closes its connections. An error still on its way then (its wake-up message to a window
  // already destroyed, sent from another thread on a second connection) would meet the default
  // handler, which ends the process with status 1. Found at start, ours is the one put back.
  install_error_handler(true);
#endif
}

void guard_window_system() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!is_x11()) return;
  install_error_handler(false);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

bool window_destroyed([[maybe_unused]] const SDL_Event& e, [[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr) return false;
  if (e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  return x.type == DestroyNotify && x.xdestroywindow.window != 0 &&
         x.xdestroywindow.window == x11_id_of(window);
#else
  return false;
#endif
}

bool window_reported_missing([[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const unsigned long missing = missing_resource.load();
  return missing != 0 && missing == x11_id_of(window);
#else
  return false;
#endif
}

bool foreign_window_exists([[maybe_unused]] std::uint32_t id) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto connect = x11_function_as<Connect>("XOpenDisplay");
  const auto disconnect = x11_function_as<Disconnect>("XCloseDisplay");
  const auto attributes = x11_function_as<GetWindowAttributes>("XGetWindowAttributes");
  if (connect == nullptr || disconnect == nullptr || attributes == nullptr) return false;
  Display* display = connect(nullptr);
  if (display == nullptr) return false;
  XWindowAttributes found{};
  const bool exists = attributes(display, id, &found) != 0;
  disconnect(display);
  // The error that told of a missing window came on this connection, not of the show's window.
  unsigned long noted = id;
  missing_resource.compare_exchange_strong(noted, 0);
  return exists;
#else
  return false;
#endif
}

std::uint32_t root_window_id() {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto connect = x11_function_as<Connect>("XOpenDisplay");
  const auto disconnect = x11_function_as<Disconnect>("XCloseDisplay");
  const auto default_root = x11_function_as<DefaultRoot>("XDefaultRootWindow");
  const auto intern = x11_function_as<InternAtom>("XInternAtom");
  const auto query_tree = x11_function_as<QueryTree>("XQueryTree");
  const auto property = x11_function_as<GetProperty>("XGetWindowProperty");
  const auto free = x11_function_as<Free>("XFree");
  if (connect == nullptr || disconnect == nullptr || default_root == nullptr) return 0;
  Display* display = connect(nullptr);
  if (display == nullptr) return 0;
  const Window root = default_root(display);
  Window found = root;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (intern != nullptr && query_tree != nullptr && property != nullptr && free != nullptr &&
      query_tree(display, root, &found, &parent, &children, &count) != 0) {
    found = root;
    const Atom vroot = intern(display, "__SWM_VROOT", False);
    for (unsigned i = 0; i < count && found == root; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* value = nullptr;
      // A child gone meanwhile gives an error, noted and passed over.
      if (property(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format, &items,
                   &after, &value) == Success &&
          type == XA_WINDOW && format == 32 && items == 1 && value != nullptr) {
        found = *reinterpret_cast<Window*>(value);
      }
      if (value != nullptr) free(value);
    }
    if (children != nullptr) free(children);
  }
  disconnect(display);
  return found <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(found) : 0;
#else
  return 0;
#endif
}

void follow_foreign_window([[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = x11_window_of(window);
  if (!x) return;
  const auto attributes = x11_function_as<GetWindowAttributes>("XGetWindowAttributes");
  const auto select = x11_function_as<SelectInput>("XSelectInput");
  const auto flush = x11_function_as<Flush>("XFlush");
  if (attributes == nullptr || select == nullptr || flush == nullptr) return;
  Display* display = x->display;
  const Window id = x->window;
  // A window gone by now is told by the error of these requests (window_reported_missing), and
  // one destroyed later by its DestroyNotify.
  XWindowAttributes found{};
  const long already = attributes(display, id, &found) != 0 ? found.your_event_mask : 0;
  select(display, id, already | StructureNotifyMask | ExposureMask);
  flush(display);
#endif
}

}  // namespace veldorin::platform
