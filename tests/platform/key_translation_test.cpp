/*
 * Checks how a key press becomes the codes a PC program would read, and what the window keeps for
 * itself. The first test runs a table of presses through key_for_press and flattens each answer
 * with codes_of, so that one vector comparison covers the kind of answer, its length and its
 * codes. The other tests take the neighbouring steps separately: key position to scan code, the
 * fullscreen keys, and typed text from UTF-8 bytes to single character codes.
 */
#include "platform/key_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldorin::platform {
namespace {

struct Case {
  const char* what;
  // A USB HID keyboard usage, which names a place on the keyboard and not a letter: 0x14 is Q's
  // place even where the layout puts A there.
  int usage;
  KeyModifiers mods;
  // The letter the layout gives this key, or 0 when the row has none to offer; with 0, Ctrl falls
  // back on the position, so usage 0x06 still gives 3.
  char32_t letter;
  std::vector<int> codes;  // empty: nothing; {-1}: the layout's text
};

// The four flags are set by position, in the order Shift, Ctrl, Alt, Num Lock; reordering the
// fields of KeyModifiers would silently change what these constants mean.
constexpr KeyModifiers NONE{};
constexpr KeyModifiers SHIFT{true, false, false, false};
constexpr KeyModifiers CTRL{false, true, false, false};
constexpr KeyModifiers ALT{false, false, true, false};
constexpr KeyModifiers NUM{false, false, false, true};
// AltGr can arrive as Ctrl and Alt together, and must then type text instead of acting as either
// modifier.
constexpr KeyModifiers ALTGR_AS_CTRL_ALT{false, true, true, false};

// Flattens a press into the form of Case::codes. The kind is looked at first, so the key's codes
// are read only when the press is neither text nor nothing. A key of length 0 would look the same
// as nothing here.
std::vector<int> codes_of(const KeyPress& p) {
  if (p.kind == KeyPress::Kind::text) return {-1};
  if (p.kind == KeyPress::Kind::nothing) return {};
  std::vector<int> out;
  for (int i = 0; i < p.key.length; ++i) out.push_back(p.key.codes[static_cast<std::size_t>(i)]);
  return out;
}

TEST(KeyTranslation, KeysGiveTheCodesOfThePcKeyboardBuffer) {
  // A leading 0 announces a second code, often the key's scan code: Alt at Q's place gives 0 and
  // 16, the 0x10 that pc_scan_code returns for usage 0x14.
  const std::vector<Case> cases = {
      {"Escape", 0x29, NONE, 0, {27}},
      {"Alt+Escape", 0x29, ALT, 0, {0, 1}},
      {"Enter", 0x28, NONE, 0, {13}},
      {"Ctrl+Enter", 0x28, CTRL, 0, {10}},
      {"keypad Enter", 0x58, NONE, 0, {13}},
      {"Backspace", 0x2A, NONE, 0, {8}},
      {"Ctrl+Backspace", 0x2A, CTRL, 0, {127}},
      {"Tab", 0x2B, NONE, 0, {9}},
      {"Shift+Tab", 0x2B, SHIFT, 0, {0, 15}},
      {"a", 0x04, NONE, U'a', {-1}},
      {"Shift+a", 0x04, SHIFT, U'a', {-1}},
      {"digit", 0x1E, NONE, 0, {-1}},
      {"space", 0x2C, NONE, 0, {-1}},
      {"Ctrl+a", 0x04, CTRL, U'a', {1}},
      {"Ctrl+z", 0x1D, CTRL, U'z', {26}},
      // On a French layout the key at Q's place carries A: Ctrl follows the letter...
      {"Ctrl+a at Q's place", 0x14, CTRL, U'a', {1}},
      // ...and Alt the position, as the scan code does.
      {"Alt+a at Q's place", 0x14, ALT, U'a', {0, 16}},
      {"Ctrl+letter of a layout without Latin letters", 0x06, CTRL, 0, {3}},
      {"Alt+a", 0x04, ALT, U'a', {0, 30}},
      {"Alt+m", 0x10, ALT, U'm', {0, 50}},
      {"Alt+1", 0x1E, ALT, 0, {0, 120}},
      {"Alt+0", 0x27, ALT, 0, {0, 129}},
      {"Alt+-", 0x2D, ALT, 0, {0, 130}},
      {"Alt+[", 0x2F, ALT, 0, {0, 26}},
      {"Ctrl+[", 0x2F, CTRL, 0, {27}},
      {"Ctrl+2", 0x1F, CTRL, 0, {0, 3}},
      {"Ctrl+=", 0x2E, CTRL, 0, {}},
      {"AltGr reported as Ctrl+Alt", 0x14, ALTGR_AS_CTRL_ALT, U'q', {-1}},
      {"F1", 0x3A, NONE, 0, {0, 59}},
      {"F10", 0x43, NONE, 0, {0, 68}},
      {"Shift+F1", 0x3A, SHIFT, 0, {0, 84}},
      {"Ctrl+F10", 0x43, CTRL, 0, {0, 103}},
      {"Alt+F2", 0x3B, ALT, 0, {0, 105}},
      {"F12", 0x45, NONE, 0, {0, 134}},
      {"Alt+F12", 0x45, ALT, 0, {0, 140}},
      {"Left", 0x50, NONE, 0, {0, 75}},
      {"Right", 0x4F, NONE, 0, {0, 77}},
      {"Up", 0x52, NONE, 0, {0, 72}},
      {"Down", 0x51, NONE, 0, {0, 80}},
      {"Shift+Left", 0x50, SHIFT, 0, {0, 75}},
      {"Ctrl+Left", 0x50, CTRL, 0, {0, 115}},
      {"Alt+Up", 0x52, ALT, 0, {0, 152}},
      {"Insert", 0x49, NONE, 0, {0, 82}},
      {"Delete", 0x4C, NONE, 0, {0, 83}},
      {"Home", 0x4A, NONE, 0, {0, 71}},
      {"End", 0x4D, NONE, 0, {0, 79}},
      {"Page Up", 0x4B, NONE, 0, {0, 73}},
      {"Page Down", 0x4E, NONE, 0, {0, 81}},
      {"Ctrl+Home", 0x4A, CTRL, 0, {0, 119}},
      // The keypad gives the same two codes as the separate keys when Num Lock is off.
      {"keypad 1", 0x59, NONE, 0, {0, 79}},
      {"keypad 4", 0x5C, NONE, 0, {0, 75}},
      {"keypad 0", 0x62, NONE, 0, {0, 82}},
      {"keypad point", 0x63, NONE, 0, {0, 83}},
      {"keypad 5", 0x5D, NONE, 0, {}},
      {"keypad 1 with Num Lock", 0x59, NUM, 0, {'1'}},
      {"keypad point with Num Lock", 0x63, NUM, 0, {'.'}},
      {"Shift+keypad 7", 0x5F, SHIFT, 0, {'7'}},
      {"keypad *", 0x55, NONE, 0, {'*'}},
      {"Ctrl+keypad 4", 0x5C, CTRL, 0, {0, 115}},
      {"Alt+keypad 4", 0x5C, ALT, 0, {}},
      {"Shift", 0xE1, SHIFT, 0, {}},
      {"Pause", 0x48, NONE, 0, {}},
      {"Ctrl-Break", 0x48, CTRL, 0, {}},
      {"Caps Lock", 0x39, NONE, 0, {}},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row by its label.
  for (const auto& c : cases) {
    EXPECT_EQ(codes_of(key_for_press(c.usage, c.mods, c.letter)), c.codes) << c.what;
  }
}

TEST(KeyTranslation, ScanCodesFollowThePositionOfTheKey) {
  EXPECT_EQ(pc_scan_code(0x04), 0x1E);  // A
  EXPECT_EQ(pc_scan_code(0x14), 0x10);  // Q
  EXPECT_EQ(pc_scan_code(0x1D), 0x2C);  // Z
  EXPECT_EQ(pc_scan_code(0x27), 0x0B);  // 0
  EXPECT_EQ(pc_scan_code(0x29), 0x01);  // Escape
  EXPECT_EQ(pc_scan_code(0x2C), 0x39);  // space
  EXPECT_EQ(pc_scan_code(0x38), 0x35);  // slash
  EXPECT_EQ(pc_scan_code(0x45), 0x58);  // F12
  EXPECT_EQ(pc_scan_code(0x63), 0x53);  // keypad point
  EXPECT_EQ(pc_scan_code(0x64), 0x56);  // the key beside the left Shift
  EXPECT_EQ(pc_scan_code(0xE2), 0x38);  // left Alt
  EXPECT_EQ(pc_scan_code(0x68), 0);     // F13: not on the PC keyboard
  // A usage below the range gives 0, the same answer as a key the PC keyboard lacks.
  EXPECT_EQ(pc_scan_code(-1), 0);
}

TEST(KeyTranslation, TheWindowTakesF11AndAltEnter) {
  EXPECT_TRUE(is_fullscreen_toggle(USAGE_F11, NONE));
  EXPECT_TRUE(is_fullscreen_toggle(USAGE_F11, SHIFT));
  EXPECT_TRUE(is_fullscreen_toggle(USAGE_RETURN, ALT));
  EXPECT_TRUE(is_fullscreen_toggle(USAGE_KEYPAD_ENTER, ALT));
  EXPECT_FALSE(is_fullscreen_toggle(USAGE_RETURN, NONE));
  // Enter toggles with Alt alone; with Ctrl held as well the press counts as AltGr.
  EXPECT_FALSE(is_fullscreen_toggle(USAGE_RETURN, ALTGR_AS_CTRL_ALT));
  // Nine past F1 is F10, the neighbour of F11, which stays with the program.
  EXPECT_FALSE(is_fullscreen_toggle(USAGE_F1 + 9, NONE));
}

TEST(KeyTranslation, TextBecomesThePcCharacterSet) {
  EXPECT_EQ(code_for_text(U' '), 32);
  EXPECT_EQ(code_for_text(U'A'), 65);
  EXPECT_EQ(code_for_text(U'~'), 126);
  EXPECT_EQ(code_for_text(U'\u00C7'), 0x80);  // C cedilla
  EXPECT_EQ(code_for_text(U'\u00E9'), 0x82);  // e acute
  EXPECT_EQ(code_for_text(U'\u00A3'), 0x9C);  // pound sign
  EXPECT_EQ(code_for_text(U'\u00DF'), 0xE1);  // sharp s
  EXPECT_EQ(code_for_text(U'\u00A0'), 0xFF);
  EXPECT_EQ(code_for_text(U'\u20AC'), std::nullopt);  // the euro sign is not in the set
  // 127 is refused as text, though Ctrl+Backspace yields that code as a key.
  EXPECT_EQ(code_for_text(U'\x7F'), std::nullopt);
  EXPECT_EQ(code_for_text(U'\n'), std::nullopt);
}

TEST(KeyTranslation, Utf8TextIsDecodedAndMalformedBytesAreSkipped) {
  // One character of each encoded length, from one byte to four.
  EXPECT_EQ(decode_utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\x84"), U"a\u00E9\u20AC\U0001F384");
  // A lead byte cut off by the end of the text yields nothing.
  EXPECT_EQ(decode_utf8("\xC3"), U"");
  // The stray continuation byte and the lead byte without its continuation are dropped alone: the
  // parenthesis after the latter is kept, not swallowed as part of the broken sequence.
  EXPECT_EQ(decode_utf8("\x80x\xC3(y"), U"x(y");
}

}  // namespace
}  // namespace veldorin::platform
