#include "show/light_show.h"

#include "show/palettes.h"
#include "show/show_driver.h"
#include "show/show_state.h"
#include "sound/tone_queue.h"

namespace veldorin {
namespace {

// A tenth of a clock tick: 2 duration units, 3 sequencer steps.
constexpr float JINGLE_TONE_DURATION = 0.1f;

struct Rgb {
  std::int16_t r, g, b;
};

constexpr Rgb LIT_CORE{63, 63, 32};
constexpr Rgb LIT_HALO{15, 15, 11};
constexpr Rgb DIM_ODD_CORE{2, 3, 4};
constexpr Rgb DIM_ODD_HALO{2, 2, 3};
constexpr Rgb DIM_EVEN_CORE{2, 3, 5};
constexpr Rgb DIM_EVEN_HALO{3, 3, 4};
constexpr Rgb ACCENT_DIM_192{44, 38, 32};
constexpr Rgb ACCENT_DIM_194{32, 22, 14};
constexpr Rgb ACCENT_DIM_195{28, 24, 22};

void colour(int index, Rgb c) {
  poll_events();
  set_colour(static_cast<std::int16_t>(index), c.r, c.g, c.b);
}

// Switches the six lamp groups and the accent lamps to the pattern of the note now beginning.
void show_note_pattern(const std::array<std::int16_t, LAMP_GROUPS + 1>& pattern) {
  for (int q = 1; q <= LAMP_GROUPS; ++q) {
    const int core = 174 + 2 * q;
    if (pattern[static_cast<std::size_t>(q)] != 0) {
      colour(core, LIT_CORE);
      colour(core + 1, LIT_HALO);
    } else if (q % 2 == 1) {
      colour(core, DIM_ODD_CORE);
      colour(core + 1, DIM_ODD_HALO);
    } else {
      colour(core, DIM_EVEN_CORE);
      colour(core + 1, DIM_EVEN_HALO);
    }
  }
  // The accent lamps follow group 3.
  if (pattern[3] != 0) {
    colour(192, LIT_CORE);
    colour(194, LIT_CORE);
    colour(195, LIT_HALO);
  } else {
    colour(192, ACCENT_DIM_192);
    colour(194, ACCENT_DIM_194);
    colour(195, ACCENT_DIM_195);
  }
}

}  // namespace

void play_light_show() {
  ShowState& s = show_state();
  s.note_index = 1;
  s.tick_number = 1;
  while (s.tick_number <= TICK_COUNT) {
    poll_events();
    // In foreground mode this waits until at most one tone is still waiting, so the loop runs
    // at the pace of the sound, never more than two ticks ahead of what is heard.
    sound_tone(s.tick_frequency[static_cast<std::size_t>(s.tick_number)], JINGLE_TONE_DURATION);
    if (s.tick_number == 1) {
      for (int i = 196; i <= 210; i += 2) {
        colour(i, LIT_CORE);
        colour(i + 1, LIT_HALO);
      }
    }
    poll_events();
    if (s.note_start[static_cast<std::size_t>(s.note_index)] == s.tick_number) {
      show_note_pattern(s.note_pattern[static_cast<std::size_t>(s.note_index)]);
      s.note_index = static_cast<std::int16_t>(s.note_index + 1);
    }
    poll_events();
    if (escape_pressed()) {
      s.quit_requested = FLAG_TRUE;
      s.tick_number = TICK_COUNT;  // this tick is the last
    }
    s.tick_number = static_cast<std::int16_t>(s.tick_number + 1);
  }
}

}  // namespace veldorin
