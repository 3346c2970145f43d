#include "show/carols.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "display/screen.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"
#include "show/show_state.h"
#include "sound/music_string.h"
#include "sound/tone_queue.h"
#include "support/trace_reader.h"

namespace veldorin {
namespace {

struct Tone {
  std::string kind;
  std::int64_t divisor;
  std::int64_t steps;
  friend bool operator==(const Tone&, const Tone&) = default;
};

class CarolFeeder : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.set_trace_stream(&trace_);
    platform::set_host(&host_);
    reset_program_state();
    on_music_low(1, carol_feeder);
    music_events_on();
  }
  void TearDown() override {
    reset_program_state();
    platform::set_host(nullptr);
  }

  // Lets everything queued sound out and returns the tones sounded since the last call.
  std::vector<Tone> sound_out() {
    while (next_sound_change() != platform::NEVER) host_.wait(0, next_sound_change());
    std::vector<Tone> tones;
    const auto events = testing::parse_trace(trace_.str());
    trace_.str("");
    for (const auto& e : events) {
      if (e.ev == "tone") tones.push_back({e.text("kind"), e.number("divisor"), e.number("steps")});
    }
    return tones;
  }

  // Calls the feeder with `phrase` as the phrase number and lets what it queued sound out.
  std::vector<Tone> feed(std::int16_t phrase) {
    show_state().phrase_number = phrase;
    carol_feeder();
    return sound_out();
  }

  platform::VirtualHost host_;
  std::ostringstream trace_;
};

struct PhraseAction {
  std::int16_t phrase;
  int notes;  // note records sounded, rests included
  std::int64_t steps;
  bool events_on_after;
  bool finished_after;
};

std::int64_t total_steps(const std::vector<Tone>& tones) {
  std::int64_t steps = 0;
  for (const auto& t : tones) steps += t.steps;
  return steps;
}

int notes(const std::vector<Tone>& tones) {
  int n = 0;
  for (const auto& t : tones) n += t.kind == "note" ? 1 : 0;
  return n;
}

// The two carols as the show feeds them, each phrase inheriting the settings of the one before:
// what each call queues, whether the event stays on, whether the finale ends.
TEST_F(CarolFeeder, EachPhraseNumberHasItsAction) {
  const PhraseAction first_carol[] = {
      {1, 6, 3596, true, false}, {2, 9, 3588, true, false}, {3, 9, 3588, true, false},
      {4, 7, 3592, true, false}, {5, 7, 3592, true, false}, {6, 0, 0, false, false},
  };
  const PhraseAction second_carol[] = {
      {7, 12, 5759, true, false}, {8, 13, 5760, true, false}, {9, 14, 5760, true, false},
      {10, 8, 4500, true, false}, {11, 2, 1741, true, false}, {12, 4, 3479, true, false},
      {13, 0, 0, false, true},
  };
  auto check = [&](const PhraseAction& a) {
    SCOPED_TRACE(a.phrase);
    const auto tones = feed(a.phrase);
    EXPECT_EQ(notes(tones), a.notes);
    EXPECT_EQ(total_steps(tones), a.steps);
    EXPECT_EQ(show_state().phrase_number, a.phrase + 1);
    EXPECT_EQ(music_event().enabled, a.events_on_after);
    EXPECT_EQ(show_state().show_finished, a.finished_after ? FLAG_TRUE : FLAG_FALSE);
  };
  play_music(FIRST_CAROL_OPENING);
  sound_out();
  for (const auto& a : first_carol) check(a);
  // The fifth phrase leaves the foreground mode in force; the second opening ends it.
  EXPECT_EQ(music_mode(), MusicMode::foreground);
  music_events_on();
  play_music(SECOND_CAROL_OPENING);
  EXPECT_EQ(music_mode(), MusicMode::background);
  sound_out();
  for (const auto& a : second_carol) check(a);
}

TEST_F(CarolFeeder, NumbersOutsideTheCarolsOnlyCount) {
  for (const int number : {0, 14, -1, 100}) {
    const auto phrase = static_cast<std::int16_t>(number);
    SCOPED_TRACE(phrase);
    EXPECT_TRUE(feed(phrase).empty());
    EXPECT_EQ(show_state().phrase_number, phrase + 1);
    EXPECT_TRUE(music_event().enabled);
    EXPECT_EQ(show_state().show_finished, FLAG_FALSE);
  }
}

TEST_F(CarolFeeder, PhrasesTwoAndThreeSoundTheSame) {
  play_music(FIRST_CAROL_OPENING);
  feed(1);
  const auto second = feed(2);
  const auto third = feed(3);
  EXPECT_EQ(notes(second), 9);
  EXPECT_EQ(second, third);
}

// A machine on which taking a key from the keyboard lasts one sequencer step, as it may on a real
// one: the music's event can come due while the finale looks for Escape.
class SlowKeysHost : public platform::VirtualHost {
 public:
  platform::KeyRead read_key() override {
    wait(0, now() + platform::STEP_CYCLES);
    return VirtualHost::read_key();
  }
};

void finale_on_its_own() {
  on_music_low(1, carol_feeder);
  open_screen(GRAPHICS_MODE);
  run_finale();
}

// The finale waits for the feeder's next call while it has nothing else to do. A call that comes
// due just as it looks for Escape is made at once, not when the next note ends: the caption
// follows the b2 of phrase 11 as that note begins.
TEST(Finale, AFeederCallDueWhileTheKeysAreReadIsMadeAtOnce) {
  SlowKeysHost host;
  std::ostringstream trace;
  host.set_trace_stream(&trace);
  run_guarded(host, finale_on_its_own);
  std::int64_t feeder_11 = -1, feeder_12 = -1, caption = -1;
  for (const auto& e : testing::parse_trace(trace.str())) {
    if (e.ev == "feeder" && e.number("phrase") == 11) feeder_11 = e.cycle;
    if (e.ev == "feeder" && e.number("phrase") == 12) feeder_12 = e.cycle;
    if (e.ev == "caption") caption = e.cycle;
  }
  ASSERT_GE(feeder_11, 0);
  ASSERT_GE(feeder_12, 0);
  // The b2 begins 1160 steps after the call for phrase 11, as with keys that take no time.
  EXPECT_EQ(feeder_12 - feeder_11, 1160 * platform::STEP_CYCLES);
  EXPECT_EQ(caption, feeder_12);
  reset_program_state();
  platform::set_host(nullptr);
}

}  // namespace
}  // namespace veldorin
