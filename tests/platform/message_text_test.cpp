#include "platform/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace veldorin::testing {
namespace {

// A value quoted in a message stays one short line: cut after 64 bytes with its length told,
// never inside a character, and with no control character that would break the line.
TEST(QuotedValue, StaysOneShortLine) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  struct Case {
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"0x1c00007", "0x1c00007"},
      {std::string(64, 'x'), std::string(64, 'x')},
      {std::string(131000, 'x'), std::string(64, 'x') + "... (131000 bytes)"},
      // The character across the 64th byte is left out whole.
      {std::string(63, 'x') + euro + "yy", std::string(63, 'x') + "... (68 bytes)"},
      {"a\nb\rc\x1b[2Jd", "a?b?c?[2Jd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::quoted_value(c.value), c.shown) << c.value.size();
  }
}

}  // namespace
}  // namespace veldorin::testing
