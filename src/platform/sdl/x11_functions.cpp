#include "platform/sdl/x11_functions.h"

#include <dlfcn.h>

namespace veldorin::platform {

void* x11_function(const char* name, X11Library library) {
  void* f = dlsym(RTLD_DEFAULT, name);
  if (f == nullptr) {
    const int no_load = library == X11Library::load ? 0 : RTLD_NOLOAD;
    if (void* lib = dlopen("libX11.so.6", RTLD_NOW | no_load)) f = dlsym(lib, name);
  }
  return f;
}

}  // namespace veldorin::platform
