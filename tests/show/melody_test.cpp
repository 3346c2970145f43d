/*
 * Checks the table that build_melody_table leaves in the show state, where two voices share one
 * row of ticks: notes on the odd ticks and falling percussion sweeps on the even ones. The fixture
 * rebuilds that table before each test, and the tests then only read it. They go from the scale,
 * through sampled ticks and the percussion beats, to a full comparison with an expected list of
 * notes and lamp patterns. The last test confirms that building used up the data list.
 */
#include "show/melody.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "host/data_list.h"
#include "host/errors.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"
#include "show/show_state.h"

namespace veldorin {
namespace {

class MelodyTable : public ::testing::Test {
 protected:
  // The order matters: the host is installed before anything else runs, and the state is reset
  // before the build, so no values from an earlier test can pass for freshly built ones.
  void SetUp() override {
    platform::set_host(&host_);
    reset_program_state();
    build_melody_table();
  }
  void TearDown() override {
    reset_program_state();
    // The installed pointer refers to a member of this fixture, so it is cleared here, before the
    // fixture and its host are destroyed.
    platform::set_host(nullptr);
  }
  // Ticks count from 1, as in the table itself. The lookup goes through at(), so a tick outside
  // the table, including a negative one, which converts to a huge index, throws instead of reading
  // stray memory.
  static std::int16_t tick(int t) {
    return show_state().tick_frequency.at(static_cast<std::size_t>(t));
  }

  platform::VirtualHost host_;
};

TEST_F(MelodyTable, ScaleComesFromTheFirstRecord) {
  // Entry 0 is the value that rests carry on their odd ticks. The higher melody tones are doubled
  // entries, for example 524 = 2 x 262 and 880 = 2 x 440. All eight are whole numbers that a float
  // holds exactly, so plain equality works.
  const std::array<float, 8> scale{32767, 262, 294, 330, 349, 392, 440, 494};
  EXPECT_EQ(show_state().scale_frequency, scale);
}

TEST_F(MelodyTable, TicksInterleaveMelodyAndPercussion) {
  // Samples chosen around the edges, where a shift by one tick would show. Tick 450 still holds
  // 206 although it lies in the closing silence of the note at 401: that silence affects the odd
  // ticks only, and the sweep runs on through it.
  const struct {
    int tick;
    int hz;
  } cases[] = {
      // The first rest on the odd ticks; the first sweep (base 150) on the even ones.
      {1, 32767},
      {2, 300},
      {3, 32767},
      {4, 294},
      {5, 32767},
      {6, 288},
      {7, 32767},
      {8, 282},
      {9, 32767},
      {10, 276},
      {11, 32767},
      {12, 270},
      {52, 150},
      {54, 0},
      {97, 0},
      {99, 0},
      {100, 0},
      {101, 32767},
      {102, 250},
      // The first note, G at 401 over a beat of base 200.
      {401, 392},
      {445, 392},
      {447, 0},
      {449, 0},
      {451, 660},
      {453, 660},
      {402, 350},
      {404, 344},
      {450, 206},
      {452, 200},
      {454, 0},
      {6752, 100},
      {6795, 524},
      {6796, 0},
      {6797, 0},
      {6798, 0},
      {6799, 0},
      {6800, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tick);
    EXPECT_EQ(tick(c.tick), c.hz);
  }
  // Index 0 is not part of the tune and stays zero.
  EXPECT_EQ(tick(0), 0);
}

// A beat is 100 ticks long. Its sweep falls by 6 every even tick, so it takes 25 steps from base +
// 150 down to base: 300 at tick 2, 150 at tick 52. Only the two ends are checked here.
TEST_F(MelodyTable, PercussionSweepsOpenEveryBeat) {
  for (int b = 2; b <= 6702; b += 100) {
    SCOPED_TRACE(b);
    // The bases repeat every eight beats: 150 on the first, 200 on the fifth, 100 on the others.
    // For b = 402, 402 + 398 = 800 gives 200; for b = 6702 the remainders are 300 and 700, so the
    // base is 100.
    const int base = (b - 2) % 800 == 0 ? 150 : (b + 398) % 800 == 0 ? 200 : 100;
    EXPECT_EQ(tick(b), base + 150);
    EXPECT_EQ(tick(b + 50), base);
    // The remaining 24 even ticks of the beat, b + 52 to b + 98, are silent.
    for (int t = b + 52; t < b + 100 && t <= TICK_COUNT; t += 2) EXPECT_EQ(tick(t), 0) << t;
  }
}

// One expected row. Rows and patterns are indexed from 0 here, while the show state counts notes
// and lamp groups from 1, hence the - 1 in the lookups below.
struct Note {
  int start;
  int length;
  int tone;
  std::array<std::int16_t, LAMP_GROUPS> pattern;
};

// The jingle: start tick, length in ticks, the tone on its odd ticks and its lamp groups 1..6.
const Note NOTES[NOTE_COUNT] = {
    {1, 100, 32767, {0, 0, 0, 0, 0, 0}},   {101, 100, 32767, {1, 1, 0, 0, 0, 0}},
    {201, 100, 32767, {1, 1, 1, 1, 0, 0}}, {301, 100, 32767, {1, 1, 1, 1, 1, 1}},
    {401, 50, 392, {1, 1, 0, 0, 0, 0}},    {451, 50, 660, {0, 0, 1, 1, 0, 0}},
    {501, 50, 588, {0, 0, 0, 0, 1, 1}},    {551, 50, 524, {0, 1, 0, 1, 0, 1}},
    {601, 150, 392, {1, 1, 1, 1, 1, 1}},   {751, 25, 392, {1, 0, 0, 0, 0, 0}},
    {776, 25, 392, {0, 0, 0, 1, 0, 0}},    {801, 50, 392, {0, 0, 0, 0, 1, 0}},
    {851, 50, 660, {0, 1, 0, 0, 0, 0}},    {901, 50, 588, {0, 0, 1, 0, 0, 0}},
    {951, 50, 524, {0, 0, 0, 0, 0, 1}},    {1001, 200, 440, {1, 1, 1, 1, 1, 1}},
    {1201, 50, 440, {0, 0, 0, 0, 1, 1}},   {1251, 50, 698, {0, 0, 1, 1, 0, 0}},
    {1301, 50, 660, {1, 1, 0, 0, 0, 0}},   {1351, 50, 588, {1, 0, 1, 0, 1, 0}},
    {1401, 200, 494, {1, 1, 1, 1, 1, 1}},  {1601, 50, 784, {0, 1, 0, 1, 0, 1}},
    {1651, 50, 784, {0, 0, 0, 0, 0, 0}},   {1701, 50, 698, {1, 0, 1, 0, 1, 0}},
    {1751, 50, 588, {0, 0, 0, 0, 0, 0}},   {1801, 200, 660, {1, 1, 1, 1, 1, 1}},
    {2001, 50, 392, {1, 1, 0, 0, 0, 0}},   {2051, 50, 660, {0, 0, 1, 1, 0, 0}},
    {2101, 50, 588, {0, 0, 0, 0, 1, 1}},   {2151, 50, 524, {0, 1, 0, 1, 0, 1}},
    {2201, 200, 392, {1, 1, 1, 1, 1, 1}},  {2401, 50, 392, {1, 0, 1, 0, 1, 0}},
    {2451, 50, 660, {0, 0, 0, 0, 0, 0}},   {2501, 50, 588, {0, 1, 0, 1, 0, 1}},
    {2551, 50, 524, {0, 0, 0, 0, 0, 0}},   {2601, 150, 440, {1, 1, 1, 1, 1, 1}},
    {2751, 50, 440, {0, 1, 1, 1, 1, 1}},   {2801, 50, 440, {0, 1, 0, 1, 1, 1}},
    {2851, 50, 698, {0, 1, 0, 1, 0, 1}},   {2901, 50, 660, {0, 0, 0, 1, 0, 1}},
    {2951, 50, 588, {0, 0, 0, 0, 0, 1}},   {3001, 50, 784, {0, 0, 0, 0, 0, 0}},
    {3051, 50, 784, {1, 0, 0, 0, 0, 0}},   {3101, 50, 784, {1, 0, 1, 0, 0, 0}},
    {3151, 50, 784, {1, 0, 1, 0, 1, 0}},   {3201, 50, 880, {1, 1, 1, 0, 1, 0}},
    {3251, 50, 784, {1, 1, 1, 1, 1, 0}},   {3301, 50, 698, {1, 1, 1, 1, 1, 1}},
    {3351, 50, 588, {0, 0, 0, 0, 0, 0}},   {3401, 200, 524, {1, 1, 1, 1, 1, 1}},
    {3601, 50, 660, {0, 0, 1, 1, 1, 1}},   {3651, 50, 660, {1, 1, 0, 0, 1, 1}},
    {3701, 100, 660, {1, 1, 1, 1, 0, 0}},  {3801, 50, 660, {0, 0, 1, 1, 1, 1}},
    {3851, 50, 660, {1, 1, 0, 0, 1, 1}},   {3901, 100, 660, {1, 1, 1, 1, 0, 0}},
    {4001, 50, 660, {0, 1, 0, 1, 0, 1}},   {4051, 50, 784, {0, 0, 0, 0, 0, 0}},
    {4101, 75, 524, {1, 0, 1, 0, 1, 0}},   {4176, 25, 588, {0, 0, 0, 0, 0, 0}},
    {4201, 200, 660, {1, 1, 1, 1, 1, 1}},  {4401, 50, 698, {1, 0, 0, 0, 0, 0}},
    {4451, 50, 698, {1, 0, 0, 1, 0, 0}},   {4501, 75, 698, {1, 0, 0, 1, 1, 0}},
    {4576, 25, 698, {1, 1, 0, 1, 1, 0}},   {4601, 50, 660, {1, 1, 1, 1, 1, 0}},
    {4651, 50, 660, {1, 1, 1, 1, 1, 1}},   {4701, 75, 660, {0, 1, 1, 1, 1, 1}},
    {4776, 25, 660, {0, 1, 1, 0, 1, 1}},   {4801, 50, 588, {0, 1, 1, 0, 0, 1}},
    {4851, 50, 588, {0, 0, 1, 0, 0, 1}},   {4901, 50, 588, {0, 0, 0, 0, 0, 1}},
    {4951, 50, 660, {1, 1, 1, 1, 1, 1}},   {5001, 100, 588, {0, 0, 0, 0, 0, 0}},
    {5101, 100, 784, {1, 1, 1, 1, 1, 1}},  {5201, 50, 660, {0, 0, 1, 1, 1, 1}},
    {5251, 50, 660, {1, 1, 0, 0, 1, 1}},   {5301, 100, 660, {1, 1, 1, 1, 0, 0}},
    {5401, 50, 660, {0, 0, 1, 1, 1, 1}},   {5451, 50, 660, {1, 1, 0, 0, 1, 1}},
    {5501, 100, 660, {1, 1, 1, 1, 0, 0}},  {5601, 50, 660, {0, 1, 0, 1, 0, 1}},
    {5651, 50, 784, {0, 0, 0, 0, 0, 0}},   {5701, 75, 524, {1, 0, 1, 0, 1, 0}},
    {5776, 25, 588, {0, 0, 0, 0, 0, 0}},   {5801, 200, 660, {1, 1, 1, 1, 1, 1}},
    {6001, 50, 698, {1, 0, 0, 0, 0, 0}},   {6051, 50, 698, {1, 0, 0, 1, 0, 0}},
    {6101, 75, 698, {1, 0, 0, 1, 1, 0}},   {6176, 25, 698, {1, 1, 0, 1, 1, 0}},
    {6201, 50, 660, {1, 1, 1, 1, 1, 0}},   {6251, 50, 660, {1, 1, 1, 1, 1, 1}},
    {6301, 75, 660, {0, 1, 1, 1, 1, 1}},   {6376, 25, 660, {0, 1, 1, 0, 1, 1}},
    {6401, 50, 784, {0, 1, 1, 0, 0, 1}},   {6451, 50, 784, {0, 0, 1, 0, 0, 1}},
    {6501, 50, 698, {0, 0, 0, 0, 0, 1}},   {6551, 50, 588, {0, 0, 0, 0, 0, 0}},
    {6601, 200, 524, {1, 1, 1, 1, 1, 1}},
};

TEST_F(MelodyTable, NotesMatchTheJingle) {
  const ShowState& s = show_state();
  std::set<int> melody_tones;
  for (int k = 1; k <= NOTE_COUNT; ++k) {
    SCOPED_TRACE(k);
    const Note& note = NOTES[k - 1];
    // A wrong start ends the test at once, since every later row would probably fail as well.
    ASSERT_EQ(s.note_start[static_cast<std::size_t>(k)], note.start);
    // Length is checked as the distance to the following start. The last note has no successor, so
    // the tick after the table stands in: 6801 - 6601 = 200.
    const int next =
        k < NOTE_COUNT ? s.note_start[static_cast<std::size_t>(k + 1)] : TICK_COUNT + 1;
    EXPECT_EQ(next - note.start, note.length);
    // Some notes start on an even tick, which belongs to the percussion, so their first own tick
    // is the next one: 776 | 1 = 777. An odd start is unchanged.
    const int first_odd = note.start | 1;
    for (int t = first_odd; t < note.start + note.length; t += 2) {
      // The last four ticks of a note are a short silence before the next one.
      EXPECT_EQ(tick(t), t <= note.start + note.length - 5 ? note.tone : 0) << "tick " << t;
    }
    for (int q = 1; q <= LAMP_GROUPS; ++q) {
      EXPECT_EQ(s.note_pattern[static_cast<std::size_t>(k)][static_cast<std::size_t>(q)],
                note.pattern[static_cast<std::size_t>(q - 1)])
          << "group " << q;
    }
    // Collected from the expected rows, which the loop above has compared with the built ticks;
    // the set drops repeats.
    melody_tones.insert(note.tone);
  }
  // The slot after the last note stays zero, so it cannot serve as the end of that note.
  EXPECT_EQ(s.note_start[NOTE_COUNT + 1], 0);
  EXPECT_EQ(melody_tones, (std::set<int>{392, 440, 494, 524, 588, 660, 698, 784, 880, 32767}));
}

// SetUp has already built the table, so one more read must fail with the out-of-data error. An
// item returned instead would mean the build stopped short of the list's end.
TEST_F(MelodyTable, ReadsTheListExactlyToItsEnd) {
  try {
    read_data_item_string();
    ADD_FAILURE() << "the list still held an item";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, ERR_OUT_OF_DATA);
  }
}

}  // namespace
}  // namespace veldorin
