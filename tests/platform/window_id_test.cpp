/*
 * Pins down which texts parse_window_id accepts: a whole text in decimal, or in hexadecimal after
 * 0x or 0X, with a value from 1 to 0x1FFFFFFF. Other texts give an empty result.
 */
#include "platform/window_id.h"

#include <gtest/gtest.h>

#include <string_view>

namespace veldorin::platform {
namespace {

TEST(WindowId, ReadsDecimalAndHexadecimalAsTheWindowSystemsToolsPrintThem) {
  struct Case {
    std::string_view text;
    std::uint32_t id;
  };
  for (const Case& c :
       {Case{"1", 1}, Case{"4194311", 4194311}, Case{"0x400007", 0x400007}, Case{"0X1a", 0x1a},
        Case{"0x1FFFFFFF", 0x1FFFFFFF}, Case{"536870911", 536870911}, Case{"007", 7}}) {
    EXPECT_EQ(parse_window_id(c.text), c.id) << c.text;
  }
}

TEST(WindowId, RefusesWhatNamesNoWindow) {
  // 536870912 is 0x20000000, one past the largest id accepted; 4294967296 is 2^32, which 32 bits
  // cannot hold.
  for (const std::string_view text :
       {"", "0", "0x0", "0x", "x12", "-1", "+5", " 5", "5 ", "12abc", "0x12g", "1e3", "0x20000000",
        "536870912", "4294967296", "99999999999999999999999",
        "0x00000000000000000000001000000000"}) {
    EXPECT_FALSE(parse_window_id(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace veldorin::platform
