#include "show/carols.h"

#include <cstddef>
#include <string>

#include "display/screen.h"
#include "display/text.h"
#include "host/idle.h"
#include "host/random.h"
#include "host/rounding.h"
#include "platform/host.h"
#include "show/light_strings.h"
#include "show/palettes.h"
#include "show/show_driver.h"
#include "show/show_state.h"
#include "show/timing.h"
#include "sound/music_string.h"
#include "sound/tone_queue.h"

namespace veldorin {
namespace {

constexpr std::int16_t FINALE_FIRST_PHRASE = 7;
constexpr std::int16_t WHITEOUT_PHRASE = 12;
constexpr std::int16_t CAPTION_PHRASE = 13;
constexpr std::int16_t WHITEOUT_STEPS = 100;
constexpr float TWINKLE_DELAY = 0.05f;
constexpr float CAPTION_LEVEL_DELAY = 0.01f;
constexpr std::int16_t CAPTION_COLOUR = 255;
constexpr std::string_view CAPTION = "Christ, the Lord!  ";
// The caption's green and blue follow its red at four fifths, the constant a 32-bit real.
constexpr float CAPTION_TINT = 0.8f;

void trace_event(const char* event) {
  auto& h = platform::host();
  if (h.tracing()) h.trace(event, {});
}

// One lamp, chosen at random among the 35 flags, changes between lit and dark.
void twinkle() {
  ShowState& s = show_state();
  const double pick = round_down(static_cast<double>(next_random()) * 35.0);
  const int k = round_to_int(pick + FIRST_LAMP);
  poll_events();
  s.lamp_on(k) = static_cast<std::int16_t>(~s.lamp_on(k));
  poll_events();
  refresh_lamps();
  delay_seconds(TWINKLE_DELAY);
}

void white_out() {
  ShowState& s = show_state();
  trace_event("whiteout");
  s.whiteout_done = FLAG_TRUE;
  for (int i = 1; i <= 255; ++i) s.palette_1[static_cast<std::size_t>(i)] = RgbEntry{63, 63, 63};
  poll_events();
  cross_fade(s.palette_3, s.palette_1, WHITEOUT_STEPS, FLAG_TRUE);
  poll_events();
  clear_screen();
}

void show_caption() {
  ShowState& s = show_state();
  trace_event("caption");
  s.caption_done = FLAG_TRUE;
  set_colour(CAPTION_COLOUR, 0, 0, 0);
  poll_events();
  locate_cursor(13, 13);
  set_text_colour(CAPTION_COLOUR);
  print_text(CAPTION);
  for (int i = 1; i <= 63; ++i) {
    wait_retrace();
    delay_seconds(CAPTION_LEVEL_DELAY);
    const std::int16_t c = round_to_int(static_cast<double>(i) * static_cast<double>(CAPTION_TINT));
    set_colour(CAPTION_COLOUR, static_cast<std::int16_t>(i), c, c);
  }
}

// Whether a pass of the finale would twinkle, white out or show the caption now.
bool finale_action_due() {
  const ShowState& s = show_state();
  return s.phrase_number < WHITEOUT_PHRASE ||
         (s.phrase_number == WHITEOUT_PHRASE && s.whiteout_done == FLAG_FALSE) ||
         (s.phrase_number == CAPTION_PHRASE && s.caption_done == FLAG_FALSE);
}

}  // namespace

void carol_feeder() {
  ShowState& s = show_state();
  auto& h = platform::host();
  if (h.tracing()) h.trace("feeder", {{"phrase", std::int64_t{s.phrase_number}}});
  if (s.phrase_number >= 0 && s.phrase_number < static_cast<int>(CAROL_PHRASES.size())) {
    const CarolPhrase& phrase = CAROL_PHRASES[static_cast<std::size_t>(s.phrase_number)];
    if (!phrase.music.empty()) play_music(phrase.music);
    if (phrase.events_off) music_events_off();
    if (phrase.finishes_show) s.show_finished = FLAG_TRUE;
  }
  s.phrase_number = static_cast<std::int16_t>(s.phrase_number + 1);
}

void run_finale() {
  ShowState& s = show_state();
  s.lamp_flags.fill(FLAG_TRUE);
  poll_events();
  refresh_lamps();
  poll_events();
  music_events_on();
  s.phrase_number = FINALE_FIRST_PHRASE;
  play_music(SECOND_CAROL_OPENING);
  do {
    poll_events();
    // Each test reads the phrase counter anew: the feeder may move it on inside any wait.
    if (s.phrase_number < WHITEOUT_PHRASE) twinkle();
    poll_events();
    if (s.phrase_number == WHITEOUT_PHRASE && s.whiteout_done == FLAG_FALSE) white_out();
    poll_events();
    if (s.phrase_number == CAPTION_PHRASE && s.caption_done == FLAG_FALSE) show_caption();
    poll_events();
    if (escape_pressed()) s.show_finished = FLAG_TRUE;
    // Past the twinkle a pass has nothing to wait on: it only looks for the feeder's next call
    // and for Escape, so it sleeps until the sound or the keys can have changed. The feeder may
    // have come due while the keys were read; it gets its turn first, and the loop sleeps only
    // when the next pass would find nothing to do.
    poll_events();
    if (s.show_finished == FLAG_FALSE && !finale_action_due()) {
      idle_pass(platform::WATCH_KEYS | WATCH_SOUND | WATCH_EVENTS);
    }
  } while (s.show_finished == FLAG_FALSE);
}

}  // namespace veldorin
