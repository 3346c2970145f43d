#include "platform/message_text.h"

namespace veldorin::platform {

std::string quoted_value(std::string_view value, std::size_t longest) {
  // A line break or other control character would break the line too.
  std::string shown;
  const std::size_t keep = value.size() > longest ? longest : value.size();
  for (std::size_t i = 0; i < keep; ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  if (value.size() <= longest) return shown;
  // Not inside a character of several bytes.
  while (!shown.empty() && (static_cast<unsigned char>(value[shown.size()]) & 0xC0) == 0x80) {
    shown.pop_back();
  }
  return shown + "... (" + std::to_string(value.size()) + " bytes)";
}

}  // namespace veldorin::platform
