#include "show/carols.h"

#include <string>

#include "display/screen.h"
#include "display/text.h"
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

}  // namespace

void carol_feeder() {
  ShowState& s = show_state();
  auto& h = platform::host();
  if (h.tracing()) h.trace("feeder", {{"phrase", std::int64_t{s.phrase_number}}});
  switch (s.phrase_number) {
    case 1: play_music("mb>d4d8<b4.>c4c8<g4."); break;
    case 2:
    case 3: play_music("mba4a8>c8.<b16a8mbg8.a16g8e4."); break;
    case 4: play_music("mb>d4d8f8.d16<b8mb>c4.e4."); break;
    case 5: play_music("mbc8<g8e8g8.f16d8mfc2."); break;
    case 6: music_events_off(); break;  // the first carol ends
    case 7: play_music("mbmng mlg2f+e f+gab f+2e.mnd8 mld2."); break;
    case 8: play_music("mbp4 >d2c<b >c2<b2 abga f+ed"); break;
    case 9: play_music("mbmng mlgf+ga g2dmnb mlbab>c <b2a"); break;
    case 10: play_music("mbt90mnb t87>c<bt75agmbt62mlf+2mbg>c"); break;
    case 11: play_music("p4 <b2"); break;
    case 12: play_music("mba.mng8 mlg2.p4"); break;
    case 13:  // the second carol ends, and with it the finale
      music_events_off();
      s.show_finished = FLAG_TRUE;
      break;
    default: break;
  }
  s.phrase_number = static_cast<std::int16_t>(s.phrase_number + 1);
}

void run_finale() {
  ShowState& s = show_state();
  s.lamps_created = true;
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
  } while (s.show_finished == FLAG_FALSE);
}

}  // namespace veldorin
