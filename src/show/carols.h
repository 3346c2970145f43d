// The carol feeder and the finale.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace veldorin {

// What the feeder does for one phrase number: queue a phrase, or end a carol.
struct CarolPhrase {
  std::string_view music;   // queued in the background; empty: nothing to queue
  bool events_off = false;  // the carol ends: no further calls of the feeder
  bool finishes_show = false;
};

// Indexed by the phrase number the feeder finds; numbers outside the table do nothing.
inline constexpr std::array<CarolPhrase, 14> CAROL_PHRASES = {{
    {},
    {"mb>d4d8<b4.>c4c8<g4."},
    {"mba4a8>c8.<b16a8mbg8.a16g8e4."},
    {"mba4a8>c8.<b16a8mbg8.a16g8e4."},
    {"mb>d4d8f8.d16<b8mb>c4.e4."},
    {"mbc8<g8e8g8.f16d8mfc2."},  // ends in the foreground: the show waits for the last note
    {{}, true},                  // the first carol is over
    {"mbmng mlg2f+e f+gab f+2e.mnd8 mld2."},
    {"mbp4 >d2c<b >c2<b2 abga f+ed"},
    {"mbmng mlgf+ga g2dmnb mlbab>c <b2a"},
    {"mbt90mnb t87>c<bt75agmbt62mlf+2mbg>c"},
    {"p4 <b2"},
    {"mba.mng8 mlg2.p4"},
    {{}, true, true},  // the second carol is over, and with it the finale
}};

inline constexpr std::string_view FIRST_CAROL_OPENING = "mbT60o3g8.a16g8e4.g8.a16g8e4.";
inline constexpr std::string_view SECOND_CAROL_OPENING = "t100mbmlo2l4 mng mlg2dg a2d2 bab>c <b2a";

// The handler of the low-water music event: queues the next phrase and counts it.
void carol_feeder();
// The last scene: the second carol with twinkling lamps, the white-out and the caption. Returns
// when the carol's last phrase has been reached or Escape was read.
void run_finale();

}  // namespace veldorin
