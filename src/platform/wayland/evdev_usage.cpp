#include "platform/wayland/evdev_usage.h"

#include <array>
#include <cstddef>

namespace veldorin::platform {
namespace {

// Codes 0 to 127: the keys of a full PC keyboard. The first 88 codes follow the PC's own scan
// codes; the cursor block and the right-hand modifiers come after them.
constexpr std::array<std::uint8_t, 128> USAGE_BY_CODE = [] {
  std::array<std::uint8_t, 128> u{};
  u[1] = 0x29;  // Escape
  for (int i = 0; i < 9; ++i)
    u[static_cast<std::size_t>(2 + i)] = static_cast<std::uint8_t>(0x1E + i);
  u[11] = 0x27;  // 0
  u[12] = 0x2D;
  u[13] = 0x2E;
  u[14] = 0x2A;  // Backspace
  u[15] = 0x2B;  // Tab
  constexpr std::array<std::uint8_t, 10> top{0x14, 0x1A, 0x08, 0x15, 0x17,
                                             0x1C, 0x18, 0x0C, 0x12, 0x13};  // Q to P
  for (std::size_t i = 0; i < top.size(); ++i) u[16 + i] = top[i];
  u[26] = 0x2F;
  u[27] = 0x30;
  u[28] = 0x28;  // Enter
  u[29] = 0xE0;  // left Ctrl
  constexpr std::array<std::uint8_t, 9> home{0x04, 0x16, 0x07, 0x09, 0x0A,
                                             0x0B, 0x0D, 0x0E, 0x0F};  // A to L
  for (std::size_t i = 0; i < home.size(); ++i) u[30 + i] = home[i];
  u[39] = 0x33;
  u[40] = 0x34;
  u[41] = 0x35;
  u[42] = 0xE1;  // left Shift
  u[43] = 0x31;
  constexpr std::array<std::uint8_t, 7> bottom{0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10};  // Z-M
  for (std::size_t i = 0; i < bottom.size(); ++i) u[44 + i] = bottom[i];
  u[51] = 0x36;
  u[52] = 0x37;
  u[53] = 0x38;
  u[54] = 0xE5;  // right Shift
  u[55] = 0x55;  // keypad *
  u[56] = 0xE2;  // left Alt
  u[57] = 0x2C;  // Space
  u[58] = 0x39;  // Caps Lock
  for (int i = 0; i < 10; ++i)
    u[static_cast<std::size_t>(59 + i)] = static_cast<std::uint8_t>(0x3A + i);
  u[69] = 0x53;  // Num Lock
  u[70] = 0x47;  // Scroll Lock
  constexpr std::array<std::uint8_t, 13> keypad{0x5F, 0x60, 0x61, 0x56, 0x5C, 0x5D, 0x5E,
                                                0x57, 0x59, 0x5A, 0x5B, 0x62, 0x63};
  for (std::size_t i = 0; i < keypad.size(); ++i) u[71 + i] = keypad[i];
  u[86] = 0x64;   // the key beside the left Shift on 102-key boards
  u[87] = 0x44;   // F11
  u[88] = 0x45;   // F12
  u[96] = 0x58;   // keypad Enter
  u[97] = 0xE4;   // right Ctrl
  u[98] = 0x54;   // keypad /
  u[99] = 0x46;   // Print Screen
  u[100] = 0xE6;  // right Alt
  u[102] = 0x4A;  // Home
  u[103] = 0x52;  // Up
  u[104] = 0x4B;  // Page Up
  u[105] = 0x50;  // Left
  u[106] = 0x4F;  // Right
  u[107] = 0x4D;  // End
  u[108] = 0x51;  // Down
  u[109] = 0x4E;  // Page Down
  u[110] = 0x49;  // Insert
  u[111] = 0x4C;  // Delete
  u[117] = 0x67;  // keypad =
  u[119] = 0x48;  // Pause
  u[125] = 0xE3;  // left Super
  u[126] = 0xE7;  // right Super
  u[127] = 0x65;  // Menu
  return u;
}();

}  // namespace

int usage_of_evdev(std::uint32_t code) {
  return code < USAGE_BY_CODE.size() ? USAGE_BY_CODE[code] : 0;
}

}  // namespace veldorin::platform
