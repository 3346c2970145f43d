/*
 * Draws the strings of lights as pixels in fixed colour numbers, then lights and darkens them by
 * rewriting colour registers alone, with no further drawing. Drawing first sets the lamp registers
 * dark and then walks one ordered table, in which a beam becomes a core line plus four halo lines
 * in the next colour number. The refresh reads the lamp flags of the show state, writes the
 * matching registers just after a retrace wait and records colours in the third palette set, where
 * the white-out of the finale takes its starting colours. Colour numbers therefore tie the table,
 * the lamp lists and the flags together, and a change to one must be carried through the others.
 */
#include "show/light_strings.h"

#include <array>

#include "display/lines.h"
#include "show/palettes.h"
#include "show/show_state.h"
#include "show/timing.h"
#include "sound/tone_queue.h"

namespace veldorin {
namespace {

struct Colour {
  // Register values of 6 bits, 0 to 63, in the order set_colour sends them.
  std::int16_t r, g, b;
};

// A lamp is a core colour c and its halo c + 1, each with a dark and a lit colour.
struct LampColours {
  Colour dark_core, dark_halo, lit_core, lit_halo;
};

inline constexpr LampColours DOT_LAMP{{2, 3, 5}, {3, 3, 4}, {63, 63, 32}, {15, 15, 11}};
// The dark colours are nearly black but not zero, so an unlit string still shows faintly. The
// reddish lit pair here and the greenish one of group B reach the registers only through
// refresh_lamps; the jingle writes its own lit colours to these same numbers.
inline constexpr LampColours GROUP_A_LAMP{{2, 3, 4}, {2, 2, 3}, {63, 32, 32}, {15, 11, 11}};
inline constexpr LampColours GROUP_B_LAMP{{2, 3, 5}, {3, 3, 4}, {32, 63, 32}, {11, 15, 11}};

// The lists hold core numbers only and go in steps of two or four, because the odd number after
// each core belongs to its halo: 196 takes 197 with it, and 210 takes 211.
inline constexpr std::array<std::int16_t, 8> DOT_LAMPS{196, 198, 200, 202, 204, 206, 208, 210};
inline constexpr std::array<std::int16_t, 4> GROUP_A_LAMPS{176, 180, 184, 188};
inline constexpr std::array<std::int16_t, 4> GROUP_B_LAMPS{178, 182, 186, 190};

// The accent lamps: one line in 192, one beam in 194 with its halo 195.
inline constexpr std::int16_t ACCENT_LINE = 192;
inline constexpr std::int16_t ACCENT_BEAM = 194;
inline constexpr std::int16_t ACCENT_HALO = 195;
// Unlike the other lamps, the accents are clearly visible while dark: red 44 here against 2 in a
// dark group lamp.
inline constexpr Colour ACCENT_LINE_DARK{44, 38, 32};
inline constexpr Colour ACCENT_BEAM_DARK{32, 22, 14};
inline constexpr Colour ACCENT_HALO_DARK{28, 24, 22};
inline constexpr Colour ACCENT_LIT{63, 32, 32};
inline constexpr Colour ACCENT_HALO_LIT{15, 11, 11};

// Dot patterns of the beam kinds, read from bit 15 down.
inline constexpr std::uint16_t KIND_1_PATTERN = 0x4AA5;
inline constexpr std::uint16_t KIND_2_PATTERN = 0x552A;
// Only bits 10 and 4 of the sixteen are set, so a beam of this kind is a scatter of separate dots,
// while kinds 1 and 2 set seven bits each and look like a dotted line.
inline constexpr std::uint16_t KIND_3_PATTERN = 0x0410;

enum Form : std::uint8_t { BEAM, LINE };

// One item of the strings: a beam of a kind, or a single line with its own pattern.
struct StringItem {
  Form form;
  std::int16_t x1, y1, x2, y2;
  // For a beam this is the core, and the halo takes the next number by itself. A line is drawn in
  // exactly this colour, which is why written-out halo lines name 181 or 183 themselves.
  std::int16_t colour;
  // The form decides the reading: a kind from 1 to 3 for a beam, the 16 pattern bits themselves
  // for a line. A pattern put in a beam item would match no kind and turn into pattern 0.
  std::uint16_t kind_or_pattern;
};

// The strings in drawing order; a later item overwrites an earlier one where they cross. Items 34
// to 37 and 39 to 42 are beams written out line by line, without their right and their left halo
// line; 50 to 54 are a whole beam written out whose lower halo line stops short at x = 142.
// Item 38 has no halo at all.
inline constexpr std::array<StringItem, 92> STRINGS{{
    {BEAM, 35, 90, 40, 105, 196, 3},         // 1
    {BEAM, 31, 70, 22, 118, 198, 3},         // 2
    {BEAM, 34, 80, 40, 118, 200, 3},         // 3
    {BEAM, 27, 80, 39, 105, 202, 3},         // 4
    {BEAM, 33, 75, 33, 116, 204, 3},         // 5
    {BEAM, 13, 115, 31, 121, 206, 3},        // 6
    {BEAM, 10, 115, 20, 100, 208, 3},        // 7
    {BEAM, 42, 115, 42, 95, 210, 3},         // 8
    {BEAM, 20, 117, 31, 90, 196, 3},         // 9
    {BEAM, 49, 115, 25, 100, 198, 3},        // 10
    {BEAM, 18, 110, 40, 90, 200, 3},         // 11
    {BEAM, 31, 70, 49, 115, 202, 3},         // 12
    {BEAM, 28, 74, 15, 116, 204, 3},         // 13
    {BEAM, 20, 117, 31, 90, 206, 3},         // 14
    {BEAM, 31, 121, 30, 100, 208, 3},        // 15
    {BEAM, 13, 115, 49, 115, 210, 3},        // 16
    {BEAM, 51, 97, 51, 126, 176, 1},         // 17
    {BEAM, 54, 96, 54, 126, 176, 2},         // 18
    {BEAM, 57, 95, 57, 126, 176, 1},         // 19
    {BEAM, 111, 95, 111, 123, 176, 1},       // 20
    {BEAM, 113, 95, 113, 123, 176, 2},       // 21
    {BEAM, 116, 95, 116, 123, 176, 1},       // 22
    {BEAM, 119, 95, 119, 123, 176, 2},       // 23
    {BEAM, 48, 93, 90, 75, 178, 1},          // 24
    {BEAM, 90, 75, 131, 92, 178, 2},         // 25
    {BEAM, 50, 94, 91, 77, 178, 1},          // 26
    {BEAM, 91, 77, 130, 94, 178, 2},         // 27
    {BEAM, 52, 96, 91, 79, 178, 2},          // 28
    {BEAM, 91, 79, 129, 96, 178, 1},         // 29
    {BEAM, 151, 110, 151, 95, 180, 1},       // 30
    {BEAM, 151, 112, 151, 119, 194, 1},      // 31
    {BEAM, 153, 120, 153, 94, 180, 2},       // 32
    {BEAM, 156, 120, 156, 94, 180, 1},       // 33
    {LINE, 159, 91, 159, 120, 180, 0x552A},  // 34
    {LINE, 158, 91, 158, 120, 181, 0x552A},  // 35
    {LINE, 159, 92, 159, 121, 181, 0x552A},  // 36
    {LINE, 159, 90, 159, 119, 181, 0x552A},  // 37
    {LINE, 171, 119, 171, 94, 192, 0x552A},  // 38
    {LINE, 174, 119, 174, 90, 180, 0x4AA5},  // 39
    {LINE, 175, 119, 175, 90, 181, 0x4AA5},  // 40
    {LINE, 174, 120, 174, 91, 181, 0x4AA5},  // 41
    {LINE, 174, 118, 174, 89, 181, 0x4AA5},  // 42
    {BEAM, 177, 119, 177, 92, 180, 2},       // 43
    {BEAM, 180, 119, 180, 94, 180, 1},       // 44
    {BEAM, 133, 93, 152, 90, 182, 2},        // 45
    {BEAM, 152, 90, 170, 78, 182, 2},        // 46
    {BEAM, 170, 78, 191, 90, 182, 1},        // 47
    {BEAM, 153, 92, 170, 81, 182, 2},        // 48
    {BEAM, 170, 81, 189, 92, 182, 1},        // 49
    {LINE, 133, 95, 152, 93, 182, 0x552A},   // 50
    {LINE, 132, 95, 151, 93, 183, 0x552A},   // 51
    {LINE, 134, 95, 153, 93, 183, 0x552A},   // 52
    {LINE, 133, 94, 152, 92, 183, 0x552A},   // 53
    {LINE, 133, 96, 142, 94, 183, 0x552A},   // 54
    {BEAM, 154, 94, 170, 83, 182, 2},        // 55
    {BEAM, 170, 83, 188, 94, 182, 1},        // 56
    {BEAM, 149, 77, 134, 92, 182, 2},        // 57
    {BEAM, 157, 81, 169, 77, 182, 2},        // 58
    {BEAM, 198, 94, 198, 121, 184, 1},       // 59
    {BEAM, 200, 94, 200, 121, 184, 2},       // 60
    {BEAM, 203, 94, 203, 118, 184, 1},       // 61
    {BEAM, 206, 94, 206, 116, 184, 2},       // 62
    {BEAM, 235, 91, 235, 116, 184, 2},       // 63
    {BEAM, 238, 93, 238, 117, 184, 1},       // 64
    {BEAM, 241, 95, 241, 119, 184, 2},       // 65
    {BEAM, 191, 91, 203, 90, 186, 1},        // 66
    {BEAM, 203, 90, 226, 77, 186, 1},        // 67
    {BEAM, 226, 77, 250, 90, 186, 2},        // 68
    {BEAM, 204, 92, 226, 79, 186, 1},        // 69
    {BEAM, 226, 79, 249, 92, 186, 2},        // 70
    {BEAM, 190, 93, 208, 93, 186, 1},        // 71
    {BEAM, 208, 93, 226, 81, 186, 1},        // 72
    {BEAM, 226, 81, 247, 93, 186, 2},        // 73
    {BEAM, 181, 82, 225, 76, 186, 2},        // 74
    {BEAM, 64, 84, 68, 74, 182, 2},          // 75
    {BEAM, 68, 74, 75, 80, 182, 1},          // 76
    {BEAM, 67, 82, 68, 79, 182, 2},          // 77
    {BEAM, 68, 79, 72, 80, 182, 2},          // 78
    {BEAM, 68, 74, 114, 74, 182, 2},         // 79
    {BEAM, 114, 74, 117, 80, 182, 2},        // 80
    {BEAM, 117, 80, 129, 80, 182, 2},        // 81
    {BEAM, 129, 80, 129, 71, 182, 2},        // 82
    {BEAM, 129, 71, 117, 71, 182, 2},        // 83
    {BEAM, 117, 71, 117, 80, 182, 2},        // 84
    {BEAM, 129, 75, 155, 75, 182, 2},        // 85
    {BEAM, 147, 78, 172, 70, 186, 2},        // 86
    {BEAM, 158, 79, 174, 70, 186, 2},        // 87
    {BEAM, 174, 70, 190, 78, 186, 1},        // 88
    {BEAM, 164, 77, 174, 72, 186, 2},        // 89
    {BEAM, 174, 72, 188, 79, 186, 1},        // 90
    {BEAM, 169, 76, 174, 74, 186, 2},        // 91
    {BEAM, 174, 74, 185, 80, 186, 1},        // 92
}};

// Changes the registers only. A colour that the white-out must start from has to be stored in the
// kept set separately.
void put_colour(std::int16_t index, const Colour& c) {
  set_colour(index, c.r, c.g, c.b);
}

// One flag switches core and halo together. With core 178 lit, 178 gets 32, 63, 32 and 179 gets
// 11, 15, 11, and both entries of the kept set receive the same values.
void put_lamp(std::int16_t core, const LampColours& colours, bool lit, PaletteSet& kept) {
  const Colour& c = lit ? colours.lit_core : colours.dark_core;
  const Colour& h = lit ? colours.lit_halo : colours.dark_halo;
  put_colour(core, c);
  put_colour(static_cast<std::int16_t>(core + 1), h);
  kept[static_cast<std::size_t>(core)] = {c.r, c.g, c.b};
  kept[static_cast<std::size_t>(core + 1)] = {h.r, h.g, h.b};
}

std::uint16_t kind_pattern(std::int16_t kind) {
  switch (kind) {
    case 1:
      return KIND_1_PATTERN;
    case 2:
      return KIND_2_PATTERN;
    case 3:
      return KIND_3_PATTERN;
    // An unknown kind is no error: it yields a pattern without a set bit.
    default:
      return 0;
  }
}

}  // namespace

// All five lines share one pattern and differ only by a shift of one pixel, so a beam reaches one
// pixel beyond its end points on every side. A beam from x = 10 also has a halo line starting at x
// = 9.
void draw_styled_beam(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t colour, std::int16_t kind) {
  const std::uint16_t p = kind_pattern(kind);
  const auto halo = static_cast<std::int16_t>(colour + 1);
  auto shifted = [](std::int16_t v, int by) { return static_cast<std::int16_t>(v + by); };
  // The core first, then the halo left, right, above and below it; the order decides which
  // colour a pixel set by two of the lines keeps.
  draw_line(x1, y1, x2, y2, colour, p, 0);
  // Polling after each line keeps the stretch without a poll down to a single line.
  poll_events();
  draw_line(shifted(x1, -1), y1, shifted(x2, -1), y2, halo, p, 0);
  poll_events();
  draw_line(shifted(x1, 1), y1, shifted(x2, 1), y2, halo, p, 0);
  poll_events();
  draw_line(x1, shifted(y1, -1), x2, shifted(y2, -1), halo, p, 0);
  poll_events();
  draw_line(x1, shifted(y1, 1), x2, shifted(y2, 1), halo, p, 0);
  poll_events();
}

// The registers come before the pixels, so that no string appears in whatever colours the
// registers held earlier. The lamp flags are not read and the kept set is not changed.
void draw_light_strings() {
  // Every lamp starts dark: the strings are drawn once and lit only through their registers.
  for (const std::int16_t i : DOT_LAMPS) {
    put_colour(i, DOT_LAMP.dark_core);
    put_colour(static_cast<std::int16_t>(i + 1), DOT_LAMP.dark_halo);
  }
  for (const std::int16_t i : GROUP_A_LAMPS) {
    put_colour(i, GROUP_A_LAMP.dark_core);
    put_colour(static_cast<std::int16_t>(i + 1), GROUP_A_LAMP.dark_halo);
  }
  for (const std::int16_t i : GROUP_B_LAMPS) {
    put_colour(i, GROUP_B_LAMP.dark_core);
    put_colour(static_cast<std::int16_t>(i + 1), GROUP_B_LAMP.dark_halo);
  }
  put_colour(ACCENT_LINE, ACCENT_LINE_DARK);
  put_colour(ACCENT_BEAM, ACCENT_BEAM_DARK);
  put_colour(ACCENT_HALO, ACCENT_HALO_DARK);

  // The table must not be sorted or merged by colour. Item 14, for example, repeats the end points
  // and kind of item 9, so its 206 and 207 replace the 196 and 197 drawn there.
  for (const StringItem& item : STRINGS) {
    poll_events();
    if (item.form == BEAM) {
      draw_styled_beam(item.x1, item.y1, item.x2, item.y2, item.colour,
                       static_cast<std::int16_t>(item.kind_or_pattern));
    } else {
      draw_line(item.x1, item.y1, item.x2, item.y2, item.colour, item.kind_or_pattern, 0);
    }
  }
  poll_events();
}

// Rewrites all 35 lamp registers on each call, changed or not: 16 lamps with a core and a halo,
// and three accents. A caller only has to change flags first.
void refresh_lamps() {
  ShowState& st = show_state();
  PaletteSet& kept = st.palette_3;
  // Any nonzero flag means lit. The twinkle flips flags by bitwise complement, which takes 0 to -1
  // and back; a flag of 1 would become -2 and stay lit.
  auto lit = [&](std::int16_t lamp) { return st.lamp_on(lamp) != 0; };
  // The wait comes before the first write, so that the lamps start changing between two pictures
  // and not in the middle of one.
  wait_retrace();
  // What is written is kept in the third set, so that the white-out starts from the lamps as
  // they are.
  for (const std::int16_t i : DOT_LAMPS) put_lamp(i, DOT_LAMP, lit(i), kept);
  for (const std::int16_t i : GROUP_A_LAMPS) put_lamp(i, GROUP_A_LAMP, lit(i), kept);
  for (const std::int16_t i : GROUP_B_LAMPS) put_lamp(i, GROUP_B_LAMP, lit(i), kept);

  // The accent line has no halo, so 193 is left alone. Its kept entry follows the flag, unlike
  // those of the accent beam.
  const Colour& line = lit(ACCENT_LINE) ? ACCENT_LIT : ACCENT_LINE_DARK;
  put_colour(ACCENT_LINE, line);
  kept[ACCENT_LINE] = {line.r, line.g, line.b};

  // Beam and halo each follow their own flag here, so one can be lit while the other is dark,
  // which put_lamp does not allow for the other lamps.
  put_colour(ACCENT_BEAM, lit(ACCENT_BEAM) ? ACCENT_LIT : ACCENT_BEAM_DARK);
  put_colour(ACCENT_HALO, lit(ACCENT_HALO) ? ACCENT_HALO_LIT : ACCENT_HALO_DARK);
  // The beam's entries keep their lit colours whatever the flags say.
  kept[ACCENT_BEAM] = {ACCENT_LIT.r, ACCENT_LIT.g, ACCENT_LIT.b};
  kept[ACCENT_HALO] = {ACCENT_HALO_LIT.r, ACCENT_HALO_LIT.g, ACCENT_HALO_LIT.b};
  poll_events();
}

}  // namespace veldorin
