/*
 * Checks how play_music turns a string of notes and commands into queued tone records, and how
 * long those records sound on the virtual clock. The call changes the persistent tempo, octave,
 * length and articulation as it reads, and queues note and gap records that the sequencer then
 * takes step by step. In background mode the records can be compared through waiting() before the
 * clock moves; later checks use the queue counters and the generator's timeline. Settings and
 * queue are shared state, so loops over several strings either reset both between rows or depend
 * on the order of the rows.
 */
#include "sound/music_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/errors.h"
#include "support/sound_fixture.h"

namespace veldorin::testing {
namespace {

using platform::STEP_CYCLES;

// Going down from octave 6, the frequency halves once per octave: c is 4186 / 16 = 261.6 in octave
// 2, giving 262, and 4186 / 64 = 65.4 in octave 0, giving 65.
TEST(NoteFrequency, OctaveSixHalvedAndRoundedHalfUp) {
  const std::int16_t octave2[12] = {262, 277, 294, 311, 330, 349, 370, 392, 415, 440, 466, 494};
  for (int s = 0; s < 12; ++s) EXPECT_EQ(note_frequency(2, s), octave2[s]) << s;
  EXPECT_EQ(note_frequency(0, 0), 65);
  EXPECT_EQ(note_frequency(6, 11), 7902);
  EXPECT_EQ(note_frequency(4, 8), 1661);  // 6645 / 4 = 1661.25
  EXPECT_EQ(note_frequency(3, 0), 523);   // 4186 / 8 = 523.25
}

class MusicStringTest : public SoundTest {};

struct StringCase {
  const char* text;
  std::vector<ToneRecord> records;
};

// From the initial settings (tempo 120, octave 4, quarter notes, normal), in background.
TEST_F(MusicStringTest, StringsQueueTheirRecords) {
  // The quarter has 200 units: 7/8 of them sound (175) and 1/8 is the gap (25). The two parts are
  // rounded down separately, so "C 8" with its 100 units gives 87 and 12, one unit short of the
  // full length.
  const ToneRecord c4 = note(175, 1047), c4_gap = gap(25);  // a quarter at tempo 120
  // Some rows fix a rule: o0<c and o6>b stay in the end octaves, o;c reads the missing number as
  // 0, c0 takes the default length while p0 queues nothing, and n counts semitones from octave 0 c
  // as 1, so n13 is the c one octave up. Staccato (ms) sounds 3/4 of the length; legato (ml)
  // sounds the whole length and queues no gap.
  const StringCase cases[] = {
      {"c", {c4, c4_gap}},
      {"C 8", {note(87, 1047), gap(12)}},
      {"t 1 2 0 c", {c4, c4_gap}},
      {"c;d", {c4, c4_gap, note(175, 1175), gap(25)}},
      {"c#", {note(175, 1109), gap(25)}},
      {"d-", {note(175, 1109), gap(25)}},
      {"c +", {note(175, 1109), gap(25)}},
      {"a-", {note(175, 1661), gap(25)}},
      {"o0<c", {note(175, 65), gap(25)}},
      {"o6>b", {note(175, 7902), gap(25)}},
      {"o+3c", {note(175, 523), gap(25)}},
      {"p0", {}},
      {"p4", {note(200, 0)}},
      {"p8.", {note(150, 0)}},
      {"n0", {note(200, 0)}},
      {"n1", {note(175, 65), gap(25)}},
      {"n84.", {note(262, 7902), gap(37)}},
      {"n13 c", {note(175, 131), gap(25), c4, c4_gap}},  // N leaves the octave alone
      {"c0", {c4, c4_gap}},
      {"c64", {note(10, 1047), gap(1)}},
      {"t255l64c", {note(4, 1047)}},  // 5 units: the gap rounds to nothing
      {"t32l1c", {note(2625, 1047), gap(375)}},
      {"t60c4.", {note(525, 1047), gap(75)}},
      {"t60c4..", {note(612, 1047), gap(87)}},
      {"t60c4...", {note(656, 1047), gap(93)}},
      {"msc", {note(150, 1047), gap(50)}},
      {"mlc", {note(200, 1047)}},
      {"ms p4 n0", {note(200, 0), note(200, 0)}},
      {"l2 c c4", {note(350, 1047), gap(50), c4, c4_gap}},
      {"t120;c", {c4, c4_gap}},
      {"o;c", {note(175, 65), gap(25)}},
      {"l0004c", {c4, c4_gap}},
      {"mbMFmb c", {c4, c4_gap}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Settings outlive a string, so without the resets a row such as t32l1c would change the tempo
    // and length of the rows after it.
    reset_sound_state();
    reset_music_state();
    set_music_mode(MusicMode::background);
    EXPECT_NO_THROW(play_music(c.text));
    EXPECT_EQ(waiting(), c.records);
  }
}

TEST_F(MusicStringTest, FirstCarolOpeningOnAnIdleQueue) {
  play_music("mbT60o3g8.a16g8e4.g8.a16g8e4.");
  EXPECT_EQ(host.now(), 0);  // background: returns at once
  // At tempo 60 an eighth has 200 units, so g8. has 300 (262 + 37), a16 has 100 (87 + 12) and e4.
  // has 600 (525 + 75).
  const std::vector<ToneRecord> half = {note(262, 784), gap(37), note(87, 880),  gap(12),
                                        note(175, 784), gap(25), note(525, 659), gap(75)};
  std::vector<ToneRecord> all = half;
  all.insert(all.end(), half.begin(), half.end());
  EXPECT_EQ(waiting(), all);
  // 262 units make 393 steps, and 37 units make 55.5, cut to 55. Because of this rounding per
  // record, one half lasts 1794 steps and not the 1800 its 1200 units would give.
  EXPECT_EQ(waiting()[0].duration, 393);
  EXPECT_EQ(waiting()[1].duration, 55);
  const MusicState& m = music_state();
  EXPECT_EQ(m.tempo, 60);
  EXPECT_EQ(m.octave, 3);
  EXPECT_EQ(m.articulation, Articulation::normal);
  EXPECT_EQ(music_mode(), MusicMode::background);
  // It sounds from step 1 for 3588 steps.
  go_to_step(1 + 3588 - 1);
  EXPECT_TRUE(tone_queue().running);
  go_to_step(1 + 3588);
  EXPECT_FALSE(tone_queue().running);
  EXPECT_EQ(host.recording().timeline().back().at, (1 + 3588) * STEP_CYCLES);
}

TEST_F(MusicStringTest, SecondCarolOpeningSwitchesToLegatoAfterItsFirstNote) {
  play_music("t100mbmlo2l4 mng mlg2dg a2d2 bab>c <b2a");
  // A quarter at tempo 100 has 240 units, split into 210 and 30 for the first g under mn. The
  // eleven notes after ml sound their full length and have no gap record.
  const std::vector<ToneRecord> expected = {
      note(210, 392), gap(30),        note(480, 392), note(240, 294), note(240, 392),
      note(480, 440), note(480, 294), note(240, 494), note(240, 440), note(240, 494),
      note(240, 523), note(480, 494), note(240, 440)};
  EXPECT_EQ(waiting(), expected);
  const MusicState& m = music_state();
  EXPECT_EQ(m.tempo, 100);
  EXPECT_EQ(m.octave, 2);
  EXPECT_EQ(m.default_length, 4);
  EXPECT_EQ(m.articulation, Articulation::legato);
}

TEST_F(MusicStringTest, PhraseFiveHoldsTheCallerUntilItsSixthNoteIsInItsLastStep) {
  // The feeder's situation: the last note of the phrase before, a dotted quarter at tempo 60 in
  // octave 4, has just begun with nothing else waiting.
  play_music("mbt60o4c4.");
  go_to_step(1);
  // note_count leaves gaps out: the gap that belongs to c4. is still in the ring here.
  ASSERT_EQ(tone_queue().note_count, 0);
  play_music("mbc8<g8e8g8.f16d8mfc2.");
  // The old note and its gap take 899 steps, c8, g8 and e8 299 each, g8. 448 and f16 148. That
  // puts the start of d8 at step 1 + 2392, and its 262nd and last step at 1 + 2653.
  EXPECT_EQ(host.now(), (1 + 2653) * STEP_CYCLES);
  EXPECT_EQ(tone_queue().remaining, 1);
  EXPECT_EQ(tone_queue().note_count, 1);  // only c2. waits
  EXPECT_EQ(music_mode(), MusicMode::foreground);
  EXPECT_EQ(music_state().octave, 3);
}

// The carols phrase by phrase, each inheriting the settings of the one before, each on an idle
// queue: how many steps each one sounds.
TEST_F(MusicStringTest, CarolPhrasesLastTheirSteps) {
  // The order of the rows matters. "p4 <b2" has no settings of its own and takes tempo 62 and
  // legato from the row before: 387 units give 580 steps and 774 give 1161, together 1741.
  const std::pair<const char*, std::int64_t> phrases[] = {
      {"mbT60o3g8.a16g8e4.g8.a16g8e4.", 3588},
      {"mb>d4d8<b4.>c4c8<g4.", 3596},
      {"mba4a8>c8.<b16a8mbg8.a16g8e4.", 3588},
      {"mba4a8>c8.<b16a8mbg8.a16g8e4.", 3588},
      {"mb>d4d8f8.d16<b8mb>c4.e4.", 3592},
      {"mbc8<g8e8g8.f16d8mfc2.", 3592},
      {"t100mbmlo2l4 mng mlg2dg a2d2 bab>c <b2a", 5760},
      {"mbmng mlg2f+e f+gab f+2e.mnd8 mld2.", 5759},
      {"mbp4 >d2c<b >c2<b2 abga f+ed", 5760},
      {"mbmng mlgf+ga g2dmnb mlbab>c <b2a", 5760},
      {"mbt90mnb t87>c<bt75agmbt62mlf+2mbg>c", 4500},
      {"p4 <b2", 1741},
      {"mba.mng8 mlg2.p4", 3479},
  };
  for (const auto& [text, steps] : phrases) {
    SCOPED_TRACE(text);
    // Read before play_music, because a row with mf can make the call itself wait while the phrase
    // sounds. The first record begins one step later, hence the + 1 in the check.
    const std::int64_t start = step();
    play_music(text);
    while (tone_queue().running) host.wait(0, next_sound_change());
    EXPECT_EQ(step() - (start + 1), steps);
    host.wait(0, host.now() + STEP_CYCLES);
  }
}

TEST_F(MusicStringTest, ForegroundOneNoteStringOnAnIdleQueueReturnsAtOnce) {
  // One waiting note with nothing sounding gives (1 | 0), which is below the 2 that means busy;
  // the gap is not counted.
  play_music("mfc");
  EXPECT_EQ(host.now(), 0);
}

TEST_F(MusicStringTest, LongStringWaitsForRoomAndQueuesEveryRecordOnce) {
  // 20 sixteenths at tempo 120: 43 + 6 units, 64 + 9 steps.
  std::string text = "mbl16";
  for (int i = 0; i < 20; ++i) text += "cdefgab"[i % 7];
  play_music(text);
  // The 39th record got in when the first was taken (step 1), the 40th when the second was.
  EXPECT_EQ(host.now(), (1 + 64) * STEP_CYCLES);
  // Forty records less the two taken by step 65 fill the ring exactly.
  EXPECT_EQ(tone_queue().count, TONE_QUEUE_CAPACITY);
  go_to_step(1 + 20 * 73);
  EXPECT_FALSE(tone_queue().running);
  // Forty records back to back, then the stop.
  const auto& timeline = host.recording().timeline();
  ASSERT_EQ(timeline.size(), 41u);
  for (std::size_t i = 0; i < 40; ++i) {
    // Even records are notes and odd ones their gaps, which start 64 steps later: record 3 is at
    // step 1 + 73 + 64 = 138.
    EXPECT_EQ(timeline[i].at,
              (1 + 73 * static_cast<std::int64_t>(i / 2) + (i % 2) * 64) * STEP_CYCLES)
        << i;
    EXPECT_EQ(timeline[i].divisor == REST_DIVISOR, i % 2 == 1) << i;
  }
  EXPECT_EQ(timeline.back().divisor, 0);
}

TEST_F(MusicStringTest, FaultyStringsRaiseIllegalFunctionCall) {
  // Refused are values out of range, sharps and flats without a black key, commands without their
  // number, and stray characters. The digit count matters too: l00004c fails here although l0004c
  // plays above and a final l00001 is accepted below.
  const char* cases[] = {"o7",   "o-1", "t31", "t256", "l65", "l0",      "n85",     "p65",
                         "c65",  "b+",  "b#",  "c-",   "e#",  "e+",      "f-",      "c,d",
                         "#",    ".",   "1",   ";",    "m",   "mx",      "t",       "o",
                         "l",    "n",   "p",   "tc",   "t+",  "l100000", "c12345d", "l00004c",
                         "xabc", "t=",  "o=",  "c=",   "q",   "\x80"};
  for (const char* text : cases) {
    reset_sound_state();
    reset_music_state();
    set_music_mode(MusicMode::background);
    try {
      play_music(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, ERR_ILLEGAL_FUNCTION_CALL) << text;
    }
  }
}

TEST_F(MusicStringTest, CommandsBeforeAFaultStayInEffect) {
  set_music_mode(MusicMode::background);
  // The string is carried out while it is read and nothing is rolled back, so c is already queued
  // when o7 raises the error.
  EXPECT_THROW(play_music("t90o5c o7"), RunTimeError);
  EXPECT_EQ(music_state().tempo, 90);
  EXPECT_EQ(music_state().octave, 5);
  EXPECT_EQ(tone_queue().note_count, 1);
}

TEST_F(MusicStringTest, AcceptsTheLimitsOfEveryRange) {
  set_music_mode(MusicMode::background);
  // Later values replace earlier ones, so the checks see t32, l1 and o0; the other limits are
  // covered by the call not throwing.
  play_music("t255 l64 t32 l1 o6 o0 p64 n84 l00001");
  EXPECT_EQ(music_state().tempo, 32);
  EXPECT_EQ(music_state().default_length, 1);
  EXPECT_EQ(music_state().octave, 0);
}

TEST_F(MusicStringTest, SettingsCarryOverToLaterStrings) {
  play_music("mbt60o3msl8");
  play_music("c");
  EXPECT_EQ(waiting(), (std::vector<ToneRecord>{note(150, 523), gap(50)}));
  play_music("mf");
  EXPECT_EQ(music_mode(), MusicMode::foreground);
}

}  // namespace
}  // namespace veldorin::testing
