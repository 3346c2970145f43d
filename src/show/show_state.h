// The show's process-wide state: its flags, counters and arrays, created zeroed at start and kept
// for the whole run.
#pragma once

#include <array>
#include <cstdint>

#include "display/int16_array.h"
#include "show/palette_set.h"

namespace veldorin {

// Flags hold 0 (false) or -1 (true) and nothing else.
inline constexpr std::int16_t FLAG_FALSE = 0;
inline constexpr std::int16_t FLAG_TRUE = -1;

inline constexpr int TICK_COUNT = 6800;
inline constexpr int NOTE_COUNT = 99;
inline constexpr int LAMP_GROUPS = 6;
inline constexpr int FIRST_LAMP = 176;
inline constexpr int LAST_LAMP = 210;

struct ShowState {
  std::int16_t quit_requested = FLAG_FALSE;
  std::int16_t phrase_number = 0;
  std::int16_t scroll_step = 0;
  std::int16_t note_index = 0;
  std::int16_t tick_number = 0;
  std::int16_t whiteout_done = FLAG_FALSE;
  std::int16_t caption_done = FLAG_FALSE;
  std::int16_t show_finished = FLAG_FALSE;

  Int16Array scene_image;   // elements 0..16000
  Int16Array strip_images;  // elements 0..16319
  PaletteSet palette_1{};
  PaletteSet palette_2{};
  PaletteSet palette_3{};

  // Lamp flags indexed by the lamp's colour number 176..210; created when the finale starts.
  std::array<std::int16_t, LAST_LAMP - FIRST_LAMP + 1> lamp_flags{};
  std::int16_t& lamp_on(int colour) {
    return lamp_flags.at(static_cast<std::size_t>(colour - FIRST_LAMP));
  }

  std::array<std::int16_t, TICK_COUNT + 1> tick_frequency{};  // 0..6800
  std::array<std::array<std::int16_t, LAMP_GROUPS + 1>, NOTE_COUNT + 1>
      note_pattern{};                                     // [1..99][1..6]
  std::array<std::int16_t, NOTE_COUNT + 2> note_start{};  // 1..100
  std::array<float, 8> scale_frequency{};                 // 0..7
};

ShowState& show_state();
void reset_show_state();

inline constexpr int SCENE_IMAGE_UPPER = 16000;
inline constexpr int STRIP_IMAGES_UPPER = 16319;

}  // namespace veldorin
