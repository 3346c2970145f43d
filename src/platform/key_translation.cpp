#include "platform/key_translation.h"

#include <array>

namespace veldorin::platform {
namespace {

// Scan codes of the PC keyboard by HID usage, from 0x00 to 0x64 (the keys of a full keyboard).
constexpr std::array<std::uint8_t, 0x65> SCAN_BY_USAGE = {
    0, 0, 0, 0,                                                  // no key, errors
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24,  // A..J
    0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14,  // K..T
    0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                          // U..Z
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,  // 1..9, 0
    0x1C, 0x01, 0x0E, 0x0F, 0x39,                                // Return Esc Bksp Tab Space
    0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x2B, 0x27, 0x28, 0x29, 0x33,  // - = [ ] \ # ; ' ` ,
    0x34, 0x35, 0x3A,                                            // . / CapsLock
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,  // F1..F10
    0x57, 0x58, 0x37, 0x46, 0x45,                                // F11 F12 PrtSc Scroll Pause
    0x52, 0x47, 0x49, 0x53, 0x4F, 0x51, 0x4D, 0x4B, 0x50, 0x48,  // Ins Home PgUp Del End PgDn
                                                                 // Right Left Down Up
    0x45, 0x35, 0x37, 0x4A, 0x4E, 0x1C,                          // NumLock, keypad / * - + Enter
    0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52,  // keypad 1..9, 0
    0x53, 0x56,                                                  // keypad . , the 102nd key
};

// Ctrl, Shift, Alt and the GUI keys, left then right.
constexpr std::array<std::uint8_t, 8> SCAN_OF_MODIFIERS = {0x1D, 0x2A, 0x38, 0x5B,
                                                           0x1D, 0x36, 0x38, 0x5C};

constexpr int USAGE_BACKSPACE = 0x2A;
constexpr int USAGE_TAB = 0x2B;
constexpr int USAGE_SPACE = 0x2C;
constexpr int USAGE_MINUS = 0x2D;
constexpr int USAGE_EQUALS = 0x2E;
constexpr int USAGE_LEFT_BRACKET = 0x2F;
constexpr int USAGE_RIGHT_BRACKET = 0x30;
constexpr int USAGE_BACKSLASH = 0x31;
constexpr int USAGE_CAPS_LOCK = 0x39;
constexpr int USAGE_F10 = 0x43;
constexpr int USAGE_F12 = 0x45;
constexpr int USAGE_PRINT_SCREEN = 0x46;
constexpr int USAGE_PAUSE = 0x48;
constexpr int USAGE_INSERT = 0x49;
constexpr int USAGE_UP = 0x52;
constexpr int USAGE_NUM_LOCK = 0x53;
constexpr int USAGE_KEYPAD_DIVIDE = 0x54;
constexpr int USAGE_KEYPAD_POINT = 0x63;
constexpr int USAGE_FIRST_MODIFIER = 0xE0;
constexpr int USAGE_LAST_MODIFIER = 0xE7;

// The editing and cursor keys, from Insert to Up in usage order: plain, with Ctrl, with Alt.
struct NavigationCodes {
  std::uint8_t plain, ctrl, alt;
};
constexpr std::array<NavigationCodes, 10> NAVIGATION = {{
    {82, 146, 162},  // Insert
    {71, 119, 151},  // Home
    {73, 132, 153},  // Page Up
    {83, 147, 163},  // Delete
    {79, 117, 159},  // End
    {81, 118, 161},  // Page Down
    {77, 116, 157},  // Right
    {75, 115, 155},  // Left
    {80, 145, 160},  // Down
    {72, 141, 152},  // Up
}};

// The keypad's digits and point, from keypad 1 to keypad point: the character with Num Lock and
// the editing or cursor key it is without (keypad 5 is none).
struct KeypadKey {
  char character;
  int navigation;  // index into NAVIGATION, or -1
};
constexpr std::array<KeypadKey, 11> KEYPAD = {{
    {'1', 4},
    {'2', 8},
    {'3', 5},
    {'4', 7},
    {'5', -1},
    {'6', 6},
    {'7', 1},
    {'8', 9},
    {'9', 2},
    {'0', 0},
    {'.', 3},
}};

// The keypad's operators from divide to Enter: the character, then the scan codes with Ctrl and
// with Alt (0: the character itself).
struct KeypadOperator {
  std::uint8_t character, ctrl, alt;
};
constexpr std::array<KeypadOperator, 5> KEYPAD_OPERATORS = {{
    {'/', 149, 164},
    {'*', 150, 55},
    {'-', 142, 74},
    {'+', 144, 78},
    {13, 0, 166},  // Enter: Ctrl gives line feed, handled below
}};

// The upper half of the PC's character set, as Unicode.
constexpr std::array<char16_t, 128> UPPER_CHARACTERS = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

KeyPress press(const KeyRead& key) {
  return {KeyPress::Kind::key, key};
}
KeyPress as_character(std::uint8_t code) {
  return press(character_key(code));
}
// A scan code of 0 in a table means the combination gives nothing.
KeyPress as_extended(std::uint8_t scan) {
  if (scan == 0) return {KeyPress::Kind::nothing, {}};
  return press(extended_key(scan));
}
constexpr KeyPress NOTHING{KeyPress::Kind::nothing, {}};
constexpr KeyPress TEXT{KeyPress::Kind::text, {}};

KeyPress navigation_press(const NavigationCodes& codes, const KeyModifiers& mods) {
  if (mods.alt) return as_extended(codes.alt);
  if (mods.ctrl) return as_extended(codes.ctrl);
  return as_extended(codes.plain);
}

// Function keys F1..F10 count from 59 plain, 84 with Shift, 94 with Ctrl and 104 with Alt; F11
// and F12 have their own codes from 133.
KeyPress function_press(int usage, const KeyModifiers& mods) {
  if (usage <= USAGE_F10) {
    const int i = usage - USAGE_F1;
    const int base = mods.alt ? 104 : mods.ctrl ? 94 : mods.shift ? 84 : 59;
    return as_extended(static_cast<std::uint8_t>(base + i));
  }
  const int i = usage - USAGE_F11;
  const int base = mods.alt ? 139 : mods.ctrl ? 137 : mods.shift ? 135 : 133;
  return as_extended(static_cast<std::uint8_t>(base + i));
}

KeyPress keypad_press(int usage, const KeyModifiers& mods) {
  if (usage < USAGE_KEYPAD_1) {
    const auto& op = KEYPAD_OPERATORS[static_cast<std::size_t>(usage - USAGE_KEYPAD_DIVIDE)];
    if (mods.alt) return as_extended(op.alt);
    if (mods.ctrl) return usage == USAGE_KEYPAD_ENTER ? as_character(10) : as_extended(op.ctrl);
    return as_character(op.character);
  }
  const auto& key = KEYPAD[static_cast<std::size_t>(usage - USAGE_KEYPAD_1)];
  // With Alt the PC composes a character code from the digits typed; that is not kept.
  if (mods.alt) return NOTHING;
  if (mods.ctrl) {
    if (key.navigation < 0) return as_extended(143);
    return as_extended(NAVIGATION[static_cast<std::size_t>(key.navigation)].ctrl);
  }
  // Shift turns the keypad the other way from what Num Lock says.
  if (mods.num_lock != mods.shift) return as_character(static_cast<std::uint8_t>(key.character));
  if (key.navigation < 0) return NOTHING;
  return as_extended(NAVIGATION[static_cast<std::size_t>(key.navigation)].plain);
}

bool is_letter_usage(int usage) {
  return usage >= USAGE_A && usage <= USAGE_Z;
}
bool is_digit_usage(int usage) {
  return usage >= USAGE_1 && usage <= USAGE_0;
}

KeyPress ctrl_press(int usage, char32_t layout_letter) {
  if (layout_letter >= U'a' && layout_letter <= U'z') {
    return as_character(static_cast<std::uint8_t>(layout_letter - U'a' + 1));
  }
  if (is_letter_usage(usage)) return as_character(static_cast<std::uint8_t>(usage - USAGE_A + 1));
  switch (usage) {
    case USAGE_SPACE:
      return as_character(' ');
    case USAGE_1 + 1:
      return as_extended(3);  // Ctrl+2: the character code 0
    case USAGE_1 + 5:
      return as_character(30);
    case USAGE_MINUS:
      return as_character(31);
    case USAGE_LEFT_BRACKET:
      return as_character(27);
    case USAGE_RIGHT_BRACKET:
      return as_character(29);
    case USAGE_BACKSLASH:
      return as_character(28);
    default:
      return NOTHING;
  }
}

KeyPress alt_press(int usage) {
  if (usage == USAGE_SPACE) return as_character(' ');
  if (is_digit_usage(usage)) return as_extended(static_cast<std::uint8_t>(120 + usage - USAGE_1));
  if (usage == USAGE_MINUS) return as_extended(130);
  if (usage == USAGE_EQUALS) return as_extended(131);
  return as_extended(pc_scan_code(usage));
}

}  // namespace

KeyRead character_key(std::uint8_t code) {
  KeyRead k;
  k.status = KeyRead::Status::key;
  k.codes = {code, 0};
  k.length = 1;
  return k;
}

KeyRead extended_key(std::uint8_t scan) {
  KeyRead k;
  k.status = KeyRead::Status::key;
  k.codes = {0, scan};
  k.length = 2;
  return k;
}

std::uint8_t pc_scan_code(int usage) {
  if (usage >= 0 && usage < static_cast<int>(SCAN_BY_USAGE.size())) {
    return SCAN_BY_USAGE[static_cast<std::size_t>(usage)];
  }
  if (usage >= USAGE_FIRST_MODIFIER && usage <= USAGE_LAST_MODIFIER) {
    return SCAN_OF_MODIFIERS[static_cast<std::size_t>(usage - USAGE_FIRST_MODIFIER)];
  }
  return 0;
}

bool is_fullscreen_toggle(int usage, const KeyModifiers& mods) {
  if (usage == USAGE_F11) return true;
  return (usage == USAGE_RETURN || usage == USAGE_KEYPAD_ENTER) && mods.alt && !mods.ctrl;
}

KeyPress key_for_press(int usage, const KeyModifiers& mods, char32_t layout_letter) {
  // Ctrl and Alt together is how some systems report the layout's AltGr: its text counts.
  if (mods.ctrl && mods.alt) return TEXT;

  if ((usage >= USAGE_F1 && usage <= USAGE_F10) || usage == USAGE_F11 || usage == USAGE_F12) {
    return function_press(usage, mods);
  }
  if (usage >= USAGE_INSERT && usage <= USAGE_UP) {
    return navigation_press(NAVIGATION[static_cast<std::size_t>(usage - USAGE_INSERT)], mods);
  }
  if (usage >= USAGE_KEYPAD_DIVIDE && usage <= USAGE_KEYPAD_POINT) return keypad_press(usage, mods);

  switch (usage) {
    case USAGE_RETURN:
      if (mods.alt) return as_extended(28);
      return as_character(mods.ctrl ? 10 : 13);
    case USAGE_ESCAPE:
      return mods.alt ? as_extended(1) : as_character(27);
    case USAGE_BACKSPACE:
      if (mods.alt) return as_extended(14);
      return as_character(mods.ctrl ? 127 : 8);
    case USAGE_TAB:
      if (mods.alt) return as_extended(165);
      if (mods.ctrl) return as_extended(148);
      return mods.shift ? as_extended(15) : as_character(9);
    // Ctrl-Break and the keys the PC keeps to itself give nothing.
    case USAGE_CAPS_LOCK:
    case USAGE_PRINT_SCREEN:
    case USAGE_PRINT_SCREEN + 1:  // Scroll Lock
    case USAGE_PAUSE:
    case USAGE_NUM_LOCK:
      return NOTHING;
    default:
      break;
  }
  if (usage >= USAGE_FIRST_MODIFIER && usage <= USAGE_LAST_MODIFIER) return NOTHING;

  // A printable key: the layout's text says which character, unless Ctrl or Alt is held.
  if (mods.ctrl) return ctrl_press(usage, layout_letter);
  if (mods.alt) return alt_press(usage);
  return TEXT;
}

std::optional<std::uint8_t> code_for_text(char32_t character) {
  if (character >= 0x20 && character < 0x7F) return static_cast<std::uint8_t>(character);
  for (std::size_t i = 0; i < UPPER_CHARACTERS.size(); ++i) {
    if (UPPER_CHARACTERS[i] == character) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07;
    } else {
      ++i;  // a stray continuation byte or an invalid lead
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + static_cast<std::size_t>(k) >= text.size()) {
        ok = false;
        break;
      }
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (next & 0x3F);
    }
    if (!ok) {
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace veldorin::platform
