#include "show/melody.h"

#include <string>

#include "host/data_list.h"
#include "host/errors.h"
#include "host/rounding.h"
#include "show/show_state.h"

namespace veldorin {
namespace {

inline constexpr int SCALE_SIZE = 8;
inline constexpr int TOKEN_COUNT = 114;
inline constexpr float REST_FREQUENCY = 32767.0F;

// Percussion: a sweep on the even ticks at the start of every 100-tick beat.
inline constexpr int FIRST_BEAT_TICK = 2;
inline constexpr int LAST_BEAT_TICK = 6702;
inline constexpr int BEAT_TICKS = 100;
inline constexpr int SWEEP_TICKS = 50;
inline constexpr int SWEEP_STEP_HZ = 3;  // per tick; the sweep sounds on every other tick
inline constexpr int SILENT_TAIL_TICKS = 4;

// The octave multiplier of an octave token's digit; false for a digit without one.
bool octave_multiplier(std::int16_t digit, float& multiplier) {
  static constexpr float MULTIPLIERS[] = {0.125F, 0.25F, 0.5F, 1.0F, 2.0F, 4.0F, 8.0F};
  if (digit < 0 || digit > 6) return false;
  multiplier = MULTIPLIERS[digit];
  return true;
}

// The length in ticks of a note or rest token's digit; false for a digit without one.
bool note_length_ticks(std::int16_t digit, std::int16_t& length) {
  switch (digit) {
    case 1:
      length = 200;
      return true;
    case 2:
      length = 100;
      return true;
    case 3:
      length = 150;
      return true;
    case 4:
      length = 50;
      return true;
    case 5:
      length = 75;
      return true;
    case 8:
      length = 25;
      return true;
    default:
      return false;
  }
}

// Index into the scale of a note letter: 0 for the rest, 1..7 for C..B, -1 for anything else.
int scale_index(const std::string& letter) {
  static const std::string LETTERS = "PCDEFGAB";
  if (letter.size() != 1) return -1;
  const std::size_t at = LETTERS.find(letter[0]);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

std::int16_t& tick_at(ShowState& s, int tick) {
  if (tick < 0 || tick > TICK_COUNT) raise_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
  return s.tick_frequency[static_cast<std::size_t>(tick)];
}

void write_percussion(ShowState& s) {
  for (int beat = FIRST_BEAT_TICK; beat <= LAST_BEAT_TICK; beat += BEAT_TICKS) {
    // Every eighth beat opens higher, and the beat four later higher still.
    int base = 100;
    if ((beat - 2) % 800 == 0) {
      base = 150;
    } else if ((beat + 398) % 800 == 0) {
      base = 200;
    }
    for (int c = 0; c <= SWEEP_TICKS; c += 2) {
      tick_at(s, beat + c) = static_cast<std::int16_t>((SWEEP_TICKS - c) * SWEEP_STEP_HZ + base);
    }
  }
}

void write_notes(ShowState& s) {
  float multiplier = 0.0F;
  std::int16_t length = 0;
  std::int16_t note_count = 0;
  std::int16_t next_start = 1;
  for (int token_number = 1; token_number <= TOKEN_COUNT; ++token_number) {
    const std::string token = read_data_item_string();
    const std::string letter = left_part(token, 1);
    const std::int16_t digit = round_to_int(numeric_value(right_part(token, 1)));

    float f = 0.0F;
    if (letter == "O") {
      octave_multiplier(digit, multiplier);
    } else if (const int index = scale_index(letter); index >= 0) {
      f = s.scale_frequency[static_cast<std::size_t>(index)];
    }
    if (f == 0.0F) continue;

    note_length_ticks(digit, length);
    ++note_count;
    if (note_count > NOTE_COUNT + 1) raise_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
    s.note_start[static_cast<std::size_t>(note_count)] = next_start;

    // Only the odd ticks carry the melody; the last four ticks of the note stay silent so that
    // repeated notes are heard apart.
    const std::int16_t tone = f < REST_FREQUENCY ? round_to_int(f * multiplier) : 32767;
    const int last_tick = next_start + length - 1 - SILENT_TAIL_TICKS;
    const int first_odd_tick = next_start % 2 == 0 ? next_start + 1 : next_start;
    for (int t = first_odd_tick; t <= last_tick; t += 2) tick_at(s, t) = tone;
    next_start = static_cast<std::int16_t>(next_start + length);
  }
}

void read_light_patterns(ShowState& s) {
  for (int note = 1; note <= NOTE_COUNT; ++note) {
    for (int group = 1; group <= LAMP_GROUPS; ++group) {
      s.note_pattern[static_cast<std::size_t>(note)][static_cast<std::size_t>(group)] =
          read_data_item_int16();
    }
  }
}

}  // namespace

void build_melody_table() {
  ShowState& s = show_state();
  restore_data(MELODY_DATA);
  for (int i = 0; i < SCALE_SIZE; ++i) {
    s.scale_frequency[static_cast<std::size_t>(i)] = read_data_item_single();
  }
  write_percussion(s);
  write_notes(s);
  read_light_patterns(s);
}

}  // namespace veldorin
