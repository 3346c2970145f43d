// The desktop's message bus, where the show finds the screen saver it asks to hold off. Where the
// session runs none, the message-bus library would start one on demand through the X display
// (dbus-launch), which then outlives the show for as long as the display does, and serves no one:
// a new bus holds no screen saver to ask. The show asks only a bus that runs.
#pragma once

#include <string>

namespace veldorin::platform {

// The bus address the show should see, given its environment: empty to leave it as it is (an
// address is named, or the session's bus is at its usual place in the user's runtime folder),
// otherwise an address no library can reach ("disabled:"), so that nothing is launched for it.
std::string session_bus_address_to_set(const char* named, const char* runtime_folder);

// Sets that address in the environment when there is one to set. Before any other thread starts.
void use_only_a_running_session_bus();

}  // namespace veldorin::platform
