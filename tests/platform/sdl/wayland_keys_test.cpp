// Keys as a Wayland compositor names them (Linux input codes) reach the key translation at the
// position the PC keyboard has them. The codes of the main block and the keypad were once the
// PC's own scan codes, so each must come back as itself; the cursor block and the right-hand keys
// of the extended keyboard are checked against the PC's codes for them.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/key_translation.h"
#include "platform/wayland/evdev_usage.h"

namespace veldorin::platform {
namespace {

TEST(WaylandKeys, MainBlockAndKeypadComeBackAsThePcScanCodes) {
  // 84 and 85 are not keys of the PC keyboard; 86 is the key beside the left Shift.
  for (std::uint32_t code = 1; code <= 88; ++code) {
    if (code == 84 || code == 85) continue;
    const int usage = usage_of_evdev(code);
    ASSERT_NE(usage, 0) << "code " << code;
    EXPECT_EQ(pc_scan_code(usage), code) << "code " << code << " usage 0x" << std::hex << usage;
  }
}

TEST(WaylandKeys, ExtendedKeysGiveTheirPcScanCodes) {
  struct Case {
    std::uint32_t code;
    std::uint8_t scan;  // the second byte after the PC's 0xE0
  };
  // Keypad Enter, right Ctrl, keypad /, right Alt, then Home to Delete.
  for (const Case c :
       {Case{96, 0x1C}, Case{97, 0x1D}, Case{98, 0x35}, Case{100, 0x38}, Case{102, 0x47},
        Case{103, 0x48}, Case{104, 0x49}, Case{105, 0x4B}, Case{106, 0x4D}, Case{107, 0x4F},
        Case{108, 0x50}, Case{109, 0x51}, Case{110, 0x52}, Case{111, 0x53}}) {
    EXPECT_EQ(pc_scan_code(usage_of_evdev(c.code)), c.scan) << "code " << c.code;
  }
}

TEST(WaylandKeys, TheWindowsOwnKeysAndUnknownCodes) {
  EXPECT_EQ(usage_of_evdev(1), USAGE_ESCAPE);
  EXPECT_EQ(usage_of_evdev(87), USAGE_F11);
  EXPECT_EQ(usage_of_evdev(28), USAGE_RETURN);
  EXPECT_EQ(usage_of_evdev(96), USAGE_KEYPAD_ENTER);
  // Alt+Enter needs the left Alt told apart from the right one.
  EXPECT_NE(usage_of_evdev(100), usage_of_evdev(EVDEV_LEFT_ALT));
  for (const std::uint32_t code : {0u, 84u, 128u, 240u, 0xFFFFFFFFu}) {
    EXPECT_EQ(usage_of_evdev(code), 0) << "code " << code;
  }
}

}  // namespace
}  // namespace veldorin::platform
