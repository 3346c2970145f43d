// The music string interpreter: a compact text notation of notes, rests and settings, turned note
// by note into records of the tone queue. The settings a string changes stay in force for the
// strings after it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace veldorin {

enum class Articulation { legato, normal, staccato };

struct MusicState {
  std::int16_t tempo = 120;         // quarter notes per minute, 32..255
  std::int16_t octave = 4;          // 0..6
  std::int16_t default_length = 4;  // 1 whole, 2 half, 4 quarter, ... 64
  Articulation articulation = Articulation::normal;
};

// The twelve semitones of octave 6 in Hz, from C upward.
inline constexpr std::array<std::int16_t, 12> OCTAVE6_FREQUENCIES = {
    4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902};
// A note lasts WHOLE_NOTE_UNITS / (tempo * length) units.
inline constexpr std::int32_t WHOLE_NOTE_UNITS = 96000;

// The frequency of semitone 0..11 (from C) in octave 0..6: the octave-6 value halved 6 - octave
// times, rounded half up.
std::int16_t note_frequency(int octave, int semitone);

// Interprets the whole string. Returns when every note of it is in the tone queue; in foreground
// mode only once at most one note still waits and the sounding record is in its last step.
void play_music(std::string_view text);

const MusicState& music_state();
void reset_music_state();

}  // namespace veldorin
