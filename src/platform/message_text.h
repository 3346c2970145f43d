// A value from outside (an option's value, an environment variable) as a message quotes it: whole
// when short, otherwise its start and how long it is, so that one line stays one line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veldorin::platform {

inline constexpr std::size_t LONGEST_QUOTED_BYTES = 64;

std::string quoted_value(std::string_view value, std::size_t longest = LONGEST_QUOTED_BYTES);

}  // namespace veldorin::platform
