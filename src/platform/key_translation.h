// From a key press in the window to what the PC's keyboard buffer would hold for it: a character
// code, or code 0 followed by the key's scan code. Keys are named by their USB HID usage (the
// position of the key on the keyboard, whatever the layout), so this has no window system in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace veldorin::platform {

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;  // the left Alt; the right one is the layout's AltGr and makes text
  bool num_lock = false;
};

// HID usages of the keys the window itself takes or looks at.
inline constexpr int USAGE_A = 0x04;
inline constexpr int USAGE_Z = 0x1D;
inline constexpr int USAGE_1 = 0x1E;
inline constexpr int USAGE_0 = 0x27;
inline constexpr int USAGE_RETURN = 0x28;
inline constexpr int USAGE_ESCAPE = 0x29;
inline constexpr int USAGE_F1 = 0x3A;
inline constexpr int USAGE_F11 = 0x44;
inline constexpr int USAGE_LEFT = 0x50;
inline constexpr int USAGE_KEYPAD_ENTER = 0x58;
inline constexpr int USAGE_KEYPAD_1 = 0x59;

// The PC scan code of the key at a usage; 0 for keys the PC keyboard has no code for.
std::uint8_t pc_scan_code(int usage);

// True for the two ways of switching between window and full screen: F11 and Alt+Enter.
bool is_fullscreen_toggle(int usage, const KeyModifiers& mods);

// What a key press means for the buffer.
struct KeyPress {
  enum class Kind {
    text,     // the character comes from the text the layout makes of the press
    nothing,  // the press gives nothing (a modifier, Ctrl-Break); any text it makes is dropped
    key,      // the press gives `key`; any text it makes is dropped
  };
  Kind kind = Kind::nothing;
  KeyRead key;
};

// `layout_letter` is the lower-case letter the layout puts on the key, or 0 when it has none
// (Ctrl with a letter gives that letter's control code, whatever the key's position).
KeyPress key_for_press(int usage, const KeyModifiers& mods, char32_t layout_letter);

// The character code of one character of text typed on the layout; empty for characters the PC's
// character set does not hold.
std::optional<std::uint8_t> code_for_text(char32_t character);

// The characters of UTF-8 text; a malformed sequence gives nothing for its bytes.
std::u32string decode_utf8(std::string_view text);

// One key as the buffer holds it.
KeyRead character_key(std::uint8_t code);
KeyRead extended_key(std::uint8_t scan);

}  // namespace veldorin::platform
