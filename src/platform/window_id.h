// The number of a window another program made, as a viewer or a screen saver hands it over:
// decimal, or hexadecimal after 0x as the window system's tools print it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace veldorin::platform {

// The window system's ids leave their three top bits clear, and 0 names no window.
constexpr std::uint32_t LARGEST_WINDOW_ID = 0x1FFFFFFF;

// The id `text` names, or nothing when it is not one: not a number, 0, or larger than any id.
std::optional<std::uint32_t> parse_window_id(std::string_view text);

}  // namespace veldorin::platform
