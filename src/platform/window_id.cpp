/*
 * Turns text into a window id in one pass: the prefix picks the base, then digits add up until the
 * first bad character or excess refuses the whole text.
 */
#include "platform/window_id.h"

namespace veldorin::platform {

std::optional<std::uint32_t> parse_window_id(std::string_view text) {
  unsigned base = 10;
  // A bare "0x" is too short for a prefix and fails as decimal at its x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Needs the 64 bits: LARGEST_WINDOW_ID * 16 + 15 is 0x1FFFFFFFF, past 32.
    value = value * base + digit;
    // Stops before a long run of digits could overflow.
    if (value > LARGEST_WINDOW_ID) return std::nullopt;
  }
  // Tested on the sum, so "000" and "0x0" fail too, while "007" gives 7.
  if (value == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace veldorin::platform
