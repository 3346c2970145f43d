#include "platform/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>

namespace veldorin::platform {

std::string session_bus_address_to_set(const char* named, const char* runtime_folder) {
  if (named != nullptr && *named != '\0') return {};
  // The library looks there itself before it would launch a bus: the session's bus of a systemd
  // user session.
  if (runtime_folder != nullptr && *runtime_folder == '/') {
    const std::string socket = std::string(runtime_folder) + "/bus";
    struct stat st {};
    if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return {};
  }
  return "disabled:";
}

void use_only_a_running_session_bus() {
  const std::string address = session_bus_address_to_set(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                                         std::getenv("XDG_RUNTIME_DIR"));
  if (!address.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

}  // namespace veldorin::platform
