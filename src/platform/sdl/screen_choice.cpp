/*
 * Lists the desktop's monitors as rectangles and answers questions about them, by index or by the
 * centre of a window. On X11 the list comes from Xinerama, over a connection opened and closed for
 * each query; if that yields nothing, or on another video driver, SDL's displays are used. The
 * other public functions all start from desktop_screens(), which asks afresh at each call and
 * caches nothing, so an index holds only as long as the monitors stay as they are. SDL's video
 * must already be running, as its current driver decides which list is read.
 */
#include "platform/sdl/screen_choice.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/sdl/window_placement.h"

namespace veldorin::platform {
namespace {

// Xinerama's record of one monitor, as its library hands it out.
struct XineramaHead {
  int screen_number;
  // The fields must keep the library's order and widths, because the returned array is indexed
  // through this type.
  short x_org, y_org, width, height;
};

using OpenDisplay = void* (*)(const char*);
using CloseDisplay = int (*)(void*);
using Free = int (*)(void*);
using IsActive = int (*)(void*);
using QueryScreens = XineramaHead* (*)(void*, int*);

// The library SDL loaded for the display; its connection is our own, opened for the question.
void* x11_symbol(const char* name) {
  void* f = dlsym(RTLD_DEFAULT, name);
  if (f == nullptr) {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so this finds
    // symbols that were loaded without global visibility and never brings in a second copy.
    if (void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) f = dlsym(lib, name);
  }
  return f;
}

// The X server's monitors, as Xinerama lists them; empty when it does not (then SDL's displays
// serve). A missing library only loses the distinction SDL does not make.
std::vector<PixelRect> xinerama_heads() {
  std::vector<PixelRect> heads;
  const auto open = reinterpret_cast<OpenDisplay>(x11_symbol("XOpenDisplay"));
  const auto close = reinterpret_cast<CloseDisplay>(x11_symbol("XCloseDisplay"));
  const auto free = reinterpret_cast<Free>(x11_symbol("XFree"));
  void* lib = dlopen("libXinerama.so.1", RTLD_NOW | RTLD_LOCAL);
  if (open == nullptr || close == nullptr || free == nullptr || lib == nullptr) {
    if (lib != nullptr) dlclose(lib);
    return heads;
  }
  const auto active = reinterpret_cast<IsActive>(dlsym(lib, "XineramaIsActive"));
  const auto query = reinterpret_cast<QueryScreens>(dlsym(lib, "XineramaQueryScreens"));
  if (void* display = (active != nullptr && query != nullptr) ? open(nullptr) : nullptr) {
    int count = 0;
    XineramaHead* list = active(display) ? query(display, &count) : nullptr;
    for (int i = 0; list != nullptr && i < count; ++i) {
      heads.push_back({list[i].x_org, list[i].y_org, list[i].width, list[i].height});
    }
    // The rectangles are copied by now. The list goes back through XFree, and the library is
    // unloaded only after the last call into it.
    if (list != nullptr) free(list);
    close(display);
  }
  dlclose(lib);
  return heads;
}

bool video_is_x11() {
  const char* video = SDL_GetCurrentVideoDriver();
  return video != nullptr && std::string_view(video) == "x11";
}

bool contains(const PixelRect& r, int x, int y) {
  // Right and bottom edges are excluded, so of two monitors side by side, 1920 wide each, x = 1920
  // belongs to the second alone.
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

PixelRect intersection(const PixelRect& a, const PixelRect& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that merely touch count as apart and give zero width, which usable_desktop() tests
  // for.
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace

std::vector<PixelRect> desktop_screens() {
  if (video_is_x11()) {
    std::vector<PixelRect> heads = xinerama_heads();
    if (!heads.empty()) return heads;
  }
  std::vector<PixelRect> screens;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) == 0) screens.push_back({r.x, r.y, r.w, r.h});
  }
  return screens;
}

bool screen_exists(int screen, std::string& why) {
  const std::size_t count = desktop_screens().size();
  if (count == 0) {
    why = "cannot tell the display's screens: " + std::string(SDL_GetError());
    return false;
  }
  if (screen >= 0 && static_cast<std::size_t>(screen) < count) return true;
  why = "there is no screen " + std::to_string(screen) + ": the display has " +
        (count == 1 ? std::string("one screen, 0")
                    : std::to_string(count) + " screens, 0 to " + std::to_string(count - 1));
  return false;
}

PixelRect usable_desktop(int screen) {
  const std::vector<PixelRect> screens = desktop_screens();
  if (screen < 0 || static_cast<std::size_t>(screen) >= screens.size()) return {0, 0, 1024, 768};
  const PixelRect whole = screens[static_cast<std::size_t>(screen)];
  // What the desktop keeps for its panels, as SDL finds it for the display under the screen.
  const int displays = SDL_GetNumVideoDisplays();
  for (int i = 0; i < displays; ++i) {
    SDL_Rect bounds{}, usable{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0 || SDL_GetDisplayUsableBounds(i, &usable) != 0) {
      continue;
    }
    // Matching by centre rather than index copes with SDL seeing two monitors as one display. With
    // screen 1 at 1920, 0 sized 1920 x 1080, the centre 2880, 540 lies in SDL's 3840 x 1080
    // display; a usable area starting at y = 30 then leaves 1920, 30 sized 1920 x 1050.
    if (!contains({bounds.x, bounds.y, bounds.w, bounds.h}, whole.x + whole.width / 2,
                  whole.y + whole.height / 2)) {
      continue;
    }
    const PixelRect left = intersection(whole, {usable.x, usable.y, usable.w, usable.h});
    if (left.width > 0) return left;
  }
  return whole;
}

bool full_screen_bounds(SDL_Window* window, int preferred, PixelRect& bounds) {
  const auto here = window_geometry(window);
  int x = 0, y = 0, w = 0, h = 0;
  if (here) {
    x = here->x, y = here->y, w = here->width, h = here->height;
  } else {
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
  }
  const int cx = x + w / 2, cy = y + h / 2;
  const std::vector<PixelRect> screens = desktop_screens();
  // An index outside the list is passed over, and the search below decides.
  if (preferred >= 0 && static_cast<std::size_t>(preferred) < screens.size() &&
      contains(screens[static_cast<std::size_t>(preferred)], cx, cy)) {
    bounds = screens[static_cast<std::size_t>(preferred)];
    return true;
  }
  for (const PixelRect& s : screens) {
    if (contains(s, cx, cy)) {
      bounds = s;
      return true;
    }
  }
  // `bounds` is left as the caller had it.
  return false;
}

}  // namespace veldorin::platform
