// Why SDL refused what it was last asked, as the window's messages tell it.
#pragma once

#include <SDL.h>

#include <string>

namespace veldorin::platform {

inline std::string sdl_reason() {
  const char* e = SDL_GetError();
  return (e != nullptr && *e != '\0') ? std::string(e) : std::string("unknown reason");
}

}  // namespace veldorin::platform
