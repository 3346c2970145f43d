#include "platform/sdl/screen_choice.h"

#include <SDL.h>

namespace veldorin::platform {

PixelSize usable_desktop(int screen) {
  SDL_Rect usable{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(screen, &usable) != 0) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(screen, &mode) == 0) usable = {0, 0, mode.w, mode.h};
  }
  return {usable.w, usable.h};
}

bool screen_exists(int screen, std::string& why) {
  const int count = SDL_GetNumVideoDisplays();
  if (count < 1) {
    why = "cannot tell the display's screens: " + std::string(SDL_GetError());
    return false;
  }
  if (screen >= 0 && screen < count) return true;
  why = "there is no screen " + std::to_string(screen) + ": the display has " +
        (count == 1 ? std::string("one screen, 0")
                    : std::to_string(count) + " screens, 0 to " + std::to_string(count - 1));
  return false;
}

}  // namespace veldorin::platform
