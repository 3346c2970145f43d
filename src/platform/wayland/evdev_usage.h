// The HID usage of a key from its Linux input code, as a Wayland compositor names keys: the same
// key position the window's key translation takes, whatever the layout.
#pragma once

#include <cstdint>

namespace veldorin::platform {

// 0 for a code with no key the translation knows.
int usage_of_evdev(std::uint32_t code);

// Linux input codes the window looks at itself.
inline constexpr std::uint32_t EVDEV_LEFT_ALT = 56;

}  // namespace veldorin::platform
