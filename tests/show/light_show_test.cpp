#include "show/light_show.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/screen.h"
#include "platform/virtual/virtual_host.h"
#include "show/melody.h"
#include "show/show_driver.h"
#include "show/show_state.h"
#include "sound/tone_queue.h"
#include "support/trace_reader.h"

namespace veldorin {
namespace {

using Rgb = std::array<std::uint8_t, 3>;
using Registers = std::array<Rgb, 256>;

constexpr Rgb POISON{9, 9, 9};
constexpr Rgb LIT_CORE{63, 63, 32};
constexpr Rgb LIT_HALO{15, 15, 11};

// The lamp registers as the jingle leaves them after the note whose lit groups are `lit`.
Registers expected_lamps(const std::set<int>& lit) {
  Registers r{};
  for (int i = 176; i <= 211; ++i) r[static_cast<std::size_t>(i)] = POISON;
  for (int i = 196; i <= 210; i += 2) {
    r[static_cast<std::size_t>(i)] = LIT_CORE;
    r[static_cast<std::size_t>(i + 1)] = LIT_HALO;
  }
  for (int q = 1; q <= 6; ++q) {
    const auto core = static_cast<std::size_t>(174 + 2 * q);
    if (lit.count(q) != 0) {
      r[core] = LIT_CORE;
      r[core + 1] = LIT_HALO;
    } else if (q % 2 == 1) {
      r[core] = {2, 3, 4};
      r[core + 1] = {2, 2, 3};
    } else {
      r[core] = {2, 3, 5};
      r[core + 1] = {3, 3, 4};
    }
  }
  const bool accents = lit.count(3) != 0;
  r[192] = accents ? LIT_CORE : Rgb{44, 38, 32};
  r[194] = accents ? LIT_CORE : Rgb{32, 22, 14};
  r[195] = accents ? LIT_HALO : Rgb{28, 24, 22};
  return r;
}

Registers lamp_registers() {
  Registers r{};
  for (int i = 176; i <= 211; ++i) {
    r[static_cast<std::size_t>(i)] = colour_registers().entries[static_cast<std::size_t>(i)];
  }
  return r;
}

struct JingleRun {
  Registers lamps;
  std::int16_t quit_requested;
  std::int16_t tick_number;
  std::int16_t note_index;
  std::vector<std::uint16_t> tick_divisors;  // the divisor of each tick's tone, 1..6800
  std::vector<std::uint16_t> tone_divisors;  // every tone sounded, in order
  std::vector<std::int64_t> tone_starts;     // the step each began at
  std::vector<std::int64_t> tone_steps;
};

// The light show on a fresh state with the lamp registers poisoned. With `escape_tick` > 0 the
// keys pressed are escape_tick - 1 others and then Escape, so that the Escape is read at that
// tick: each tick's check takes exactly one key.
JingleRun play(int escape_tick);

// The step at which each tick's tone starts in a run without keys, in tick order: by then the
// light show has read that tick's key. Keys never change the ticks' pace.
const std::vector<std::int64_t>& tick_tone_starts() {
  static const std::vector<std::int64_t> starts = play(0).tone_starts;
  return starts;
}

// Each tick reads one key and the buffer holds 15: the key for tick k is pressed as tick
// k - KEY_LEAD_TICKS begins, so that it waits in the buffer before its tick and none is lost.
constexpr int KEY_LEAD_TICKS = 8;

JingleRun play(int escape_tick) {
  const auto& starts =
      escape_tick > KEY_LEAD_TICKS ? tick_tone_starts() : std::vector<std::int64_t>{};
  platform::VirtualHost host;
  std::ostringstream trace;
  host.set_trace_stream(&trace);
  platform::set_host(&host);
  reset_program_state();
  build_melody_table();
  open_screen(GRAPHICS_MODE);
  for (int i = 176; i <= 211; ++i) {
    colour_registers().entries[static_cast<std::size_t>(i)] = POISON;
  }
  for (int k = 1; k <= escape_tick; ++k) {
    const platform::Cycles at =
        k <= KEY_LEAD_TICKS
            ? 0
            : starts.at(static_cast<std::size_t>(k - KEY_LEAD_TICKS - 1)) * platform::STEP_CYCLES;
    if (k == escape_tick) {
      host.add_key(at, 27);
    } else if (k % 2 == 0) {
      host.add_key(at, 'x');
    } else {
      host.add_key(at, 0, 0x48);  // an arrow key: two codes, still one key
    }
  }
  play_light_show();

  JingleRun run{lamp_registers(),
                show_state().quit_requested,
                show_state().tick_number,
                show_state().note_index,
                {},
                {},
                {},
                {}};
  for (int t = 1; t <= TICK_COUNT; ++t) {
    run.tick_divisors.push_back(
        frequency_divisor(show_state().tick_frequency[static_cast<std::size_t>(t)]));
  }
  // Let what was queued sound out, so that the trace holds every tone.
  while (next_sound_change() != platform::NEVER) host.wait(0, next_sound_change());
  for (const auto& e : testing::parse_trace(trace.str())) {
    if (e.ev != "tone") continue;
    run.tone_divisors.push_back(static_cast<std::uint16_t>(e.number("divisor")));
    run.tone_starts.push_back(e.number("step"));
    run.tone_steps.push_back(e.number("steps"));
  }
  reset_program_state();
  platform::set_host(nullptr);
  return run;
}

struct NoteStart {
  int tick;
  std::set<int> lit_groups;
  int next_note;
};

class LightShowNoteStart : public ::testing::TestWithParam<NoteStart> {};

// Escape read at a note's first tick: that tick's tone and lamps, and no tick after it.
TEST_P(LightShowNoteStart, SetsTheNotesLampsAndEndsAfterTheTickEscapeWasReadAt) {
  const NoteStart& c = GetParam();
  const JingleRun run = play(c.tick);
  EXPECT_EQ(run.lamps, expected_lamps(c.lit_groups));
  EXPECT_EQ(run.quit_requested, FLAG_TRUE);
  EXPECT_EQ(run.tick_number, TICK_COUNT + 1);
  EXPECT_EQ(run.note_index, c.next_note);
  EXPECT_EQ(run.tone_divisors, std::vector<std::uint16_t>(run.tick_divisors.begin(),
                                                          run.tick_divisors.begin() + c.tick));
  EXPECT_EQ(run.tone_steps, std::vector<std::int64_t>(static_cast<std::size_t>(c.tick), 3));
}

INSTANTIATE_TEST_SUITE_P(Ticks, LightShowNoteStart,
                         ::testing::Values(NoteStart{1, {}, 2}, NoteStart{101, {1, 2}, 3},
                                           NoteStart{301, {1, 2, 3, 4, 5, 6}, 5},
                                           NoteStart{451, {3, 4}, 7}),
                         [](const auto& test) { return "tick" + std::to_string(test.param.tick); });

TEST(LightShow, FirstTickQueuesTheHighRest) {
  const JingleRun run = play(1);
  ASSERT_EQ(run.tone_divisors.size(), 1u);
  EXPECT_EQ(run.tone_divisors[0], frequency_divisor(32767));
}

// A tick that begins no note leaves every register as the tick before it left it: poisoned
// registers written again between would show as a difference in what Escape leaves behind.
TEST(LightShow, TicksInsideANoteWriteNoRegister) {
  for (const int tick : {2, 102, 350, 6602, 6800}) {
    SCOPED_TRACE(tick);
    EXPECT_EQ(play(tick).lamps, play(tick - 1).lamps);
  }
}

TEST(LightShow, FullRunEndsWithEveryLampLitAndAllTicksSounded) {
  const JingleRun run = play(0);
  EXPECT_EQ(run.quit_requested, FLAG_FALSE);
  EXPECT_EQ(run.tick_number, TICK_COUNT + 1);
  EXPECT_EQ(run.note_index, NOTE_COUNT + 1);
  EXPECT_EQ(run.lamps, expected_lamps({1, 2, 3, 4, 5, 6}));
  // The last note begins at tick 6601; nothing changes the lamps after it.
  EXPECT_EQ(run.lamps, play(6601).lamps);
  EXPECT_EQ(run.tone_divisors, run.tick_divisors);
  // Tone after tone with no gap: 6800 tones of 3 steps take 20400 steps.
  ASSERT_EQ(run.tone_starts.size(), static_cast<std::size_t>(TICK_COUNT));
  for (std::size_t i = 1; i < run.tone_starts.size(); ++i) {
    ASSERT_EQ(run.tone_starts[i], run.tone_starts[i - 1] + 3) << i;
  }
  EXPECT_EQ(run.tone_starts.back() + 3 - run.tone_starts.front(), 20400);
}

}  // namespace
}  // namespace veldorin
