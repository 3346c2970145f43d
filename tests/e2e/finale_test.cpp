// The whole show end to end on the virtual host: the carol feeder's calls against the tones they
// follow, the jingle's pace, the finale's white-out and caption, the silent end, and Escape in
// every scene.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "display/font_8x8.h"
#include "platform/host.h"
#include "support/fixtures.h"
#include "support/render_run.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;
using platform::Cycles;
using platform::STEP_CYCLES;

constexpr std::uint16_t REST_DIVISOR = 18;
// One displayed frame, in sequencer steps, rounded up: 1193180 / 70.086 cycles.
constexpr double FRAME_STEPS = 8.4;

const std::vector<std::string> FULL_SHOW = {
    "show_first_picture", "fade_in",    "scroll_panorama",    "touch_up_band",
    "cross_fade",         "cross_fade", "draw_light_strings", "play_light_show",
    "run_finale",         "end_show"};

struct Tone {
  Cycles cycle;
  std::int64_t step;
  bool note;
  std::int64_t divisor;
  std::int64_t steps;
};

struct Show {
  fs::path dir;
  RenderRun run;
  std::vector<TraceEvent> events;
  std::vector<Tone> tones;

  std::vector<const TraceEvent*> all(const std::string& ev) const {
    std::vector<const TraceEvent*> found;
    for (const auto& e : events) {
      if (e.ev == ev) found.push_back(&e);
    }
    return found;
  }
  const TraceEvent* first(const std::string& ev, const std::string& key = "",
                          const std::string& value = "") const {
    for (const auto& e : events) {
      if (e.ev == ev && (key.empty() || e.text(key) == value || e.raw(key) == value)) return &e;
    }
    return nullptr;
  }
  // The feeder's call with the phrase number given; its cycle, or -1.
  Cycles feeder(int phrase) const {
    const TraceEvent* e = first("feeder", "phrase", std::to_string(phrase));
    return e == nullptr ? -1 : e->cycle;
  }
  // The last tone that began at or before `at`.
  const Tone* tone_at(Cycles at) const {
    const Tone* found = nullptr;
    for (const auto& t : tones) {
      if (t.cycle <= at) found = &t;
    }
    return found;
  }
};

Show run_show(const std::string& name, const std::vector<std::string>& extra = {}) {
  const auto dir = fresh_dir("finale-" + name);
  write_minimal_data(dir);
  std::vector<std::string> args = {"--dir", dir.string(), "--trace", (dir / "t.jsonl").string()};
  // "DIR/" in an argument names a file in the run's folder.
  for (std::string a : extra) {
    if (const auto at = a.find("DIR/"); at != std::string::npos) {
      a.replace(at, 4, dir.string() + "/");
    }
    args.push_back(a);
  }
  Show show;
  show.dir = dir;
  show.run = run_render(args);
  show.events = read_trace(dir / "t.jsonl");
  for (const auto& e : show.events) {
    if (e.ev != "tone") continue;
    show.tones.push_back({e.cycle, std::stoll(e.raw("step")), e.text("kind") == "note",
                          std::stoll(e.raw("divisor")), std::stoll(e.raw("steps"))});
  }
  return show;
}

// The show with no key, run once for every test that looks at it.
const Show& plain_show() {
  static const Show show = run_show("plain");
  return show;
}

double steps_of(Cycles c) {
  return static_cast<double>(c) / static_cast<double>(STEP_CYCLES);
}

TEST(WholeShow, PlaysEveryScenesAndEndsSilentInTheFinalRest) {
  const Show& show = plain_show();
  ASSERT_EQ(show.run.status, 0) << show.run.err;
  EXPECT_EQ(show.run.out, "");
  EXPECT_EQ(scene_names(show.events), FULL_SHOW);
  ASSERT_FALSE(show.events.empty());
  const TraceEvent& exit = show.events.back();
  EXPECT_EQ(exit.ev, "exit");
  EXPECT_EQ(exit.raw("status"), "0");

  // The finale's own moments, each in its phrase's window.
  const TraceEvent* whiteout = show.first("whiteout");
  const TraceEvent* caption = show.first("caption");
  ASSERT_NE(whiteout, nullptr);
  ASSERT_NE(caption, nullptr);
  EXPECT_GE(whiteout->cycle, show.feeder(11));
  EXPECT_LT(whiteout->cycle, show.feeder(12));
  EXPECT_GE(caption->cycle, show.feeder(12));
  EXPECT_LT(caption->cycle, show.feeder(13));
  const TraceEvent* fade = nullptr;
  for (const auto* f : show.all("fade")) {
    if (f->cycle > whiteout->cycle) {
      fade = f;
      break;
    }
  }
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->raw("steps"), "100");
  EXPECT_EQ(fade->raw("escaped"), "false");
  EXPECT_LT(fade->cycle, show.feeder(12));  // the white-out fits its window

  // The feeder's last call comes as the final rest begins; the program ends within that rest,
  // cutting it off, and nothing sounds after.
  const Cycles last_call = show.feeder(13);
  ASSERT_GT(last_call, 0);
  const Tone* rest = show.tone_at(last_call);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->cycle, last_call);
  EXPECT_TRUE(rest->note);
  EXPECT_EQ(rest->divisor, REST_DIVISOR);
  EXPECT_EQ(rest, &show.tones.back());
  EXPECT_GE(exit.cycle, rest->cycle);
  EXPECT_LT(steps_of(exit.cycle), static_cast<double>(rest->step + rest->steps));
  const auto silences = show.all("silence");
  ASSERT_FALSE(silences.empty());
  EXPECT_GE(silences.back()->cycle, last_call);
  EXPECT_LE(silences.back()->cycle, exit.cycle);
}

TEST(WholeShow, FeederCallsFollowTheNotesThatRaiseThem) {
  const Show& show = plain_show();
  ASSERT_EQ(show.run.status, 0) << show.run.err;
  ASSERT_FALSE(show.tones.empty());
  const std::int64_t opening = show.tones.front().step;  // the first carol's first note

  // The first call when the opening's eighth note begins.
  const Cycles first_call = show.feeder(1);
  EXPECT_EQ(first_call, (opening + 2689) * STEP_CYCLES);
  const Tone* eighth = show.tone_at(first_call);
  ASSERT_NE(eighth, nullptr);
  EXPECT_EQ(eighth->step, opening + 2689);
  EXPECT_EQ(eighth->steps, 787);  // e4. without its gap

  // The call that ends the first carol comes with the last note of the fifth phrase, begun 19744
  // steps after the opening, at the next look at the event: the second cross-fade is waiting for
  // a retrace then, and that wait looks at nothing else.
  const Cycles sixth_call = show.feeder(6);
  ASSERT_GT(sixth_call, 0);
  const Tone* last_note = show.tone_at(sixth_call);
  ASSERT_NE(last_note, nullptr);
  EXPECT_EQ(last_note->step, opening + 19744);
  EXPECT_TRUE(last_note->note);
  EXPECT_LT(steps_of(sixth_call) - static_cast<double>(last_note->step), FRAME_STEPS);
  // The carol then ends 1800 steps after that note began.
  const auto silences = show.all("silence");
  ASSERT_FALSE(silences.empty());
  EXPECT_EQ(silences.front()->raw("step"), std::to_string(opening + 19744 + 1800));

  // No phrase is fed twice, none is skipped.
  std::vector<std::string> phrases;
  for (const auto* e : show.all("feeder")) phrases.push_back(e->raw("phrase"));
  EXPECT_EQ(phrases, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                               "11", "12", "13"}));

  // In the finale the calls come on the step their note begins: 1160 steps of phrase 12's
  // window, 4060 of phrase 13's.
  for (int phrase = 7; phrase <= 13; ++phrase) {
    const Tone* t = show.tone_at(show.feeder(phrase));
    ASSERT_NE(t, nullptr) << phrase;
    EXPECT_EQ(t->cycle, show.feeder(phrase)) << phrase;
  }
  EXPECT_EQ(show.feeder(12) - show.feeder(11), 1160 * STEP_CYCLES);
  EXPECT_EQ(show.feeder(13) - show.feeder(12), 4060 * STEP_CYCLES);
}

TEST(WholeShow, JingleSoundsSixThousandEightHundredTonesBackToBack) {
  const Show& show = plain_show();
  ASSERT_EQ(show.run.status, 0) << show.run.err;
  const TraceEvent* start = show.first("scene", "name", "play_light_show");
  const TraceEvent* finale = show.first("scene", "name", "run_finale");
  ASSERT_NE(start, nullptr);
  ASSERT_NE(finale, nullptr);
  std::vector<const Tone*> jingle;
  for (const auto& t : show.tones) {
    if (t.cycle >= start->cycle && t.cycle < finale->cycle) jingle.push_back(&t);
  }
  ASSERT_EQ(jingle.size(), 6800u);
  for (std::size_t i = 0; i < jingle.size(); ++i) {
    ASSERT_EQ(jingle[i]->steps, 3) << i;
    ASSERT_TRUE(jingle[i]->note) << i;
    if (i > 0) {
      ASSERT_EQ(jingle[i]->step, jingle[i - 1]->step + 3) << i;
    }
  }
  EXPECT_EQ(jingle.back()->step + 3 - jingle.front()->step, 20400);
  EXPECT_EQ(jingle.front()->divisor, 1193180 / 32767);  // the first tick's high rest
}

TEST(WholeShow, CaptionGlowsOnAWhiteScreenAtTheEnd) {
  const Show& plain = plain_show();
  ASSERT_EQ(plain.run.status, 0) << plain.run.err;
  // A frame shortly before the end, well after the caption's last step.
  const Cycles at = plain.feeder(13) - platform::GENERATOR_CLOCK_HZ / 10;
  const Show show = run_show("caption", {"--dump", seconds_text(at) + "=DIR/end.raw"});
  ASSERT_EQ(show.run.status, 0) << show.run.err;
  const std::string dump = read_file(show.dir / "end.raw");
  ASSERT_EQ(dump.size(), 64000u + 768u);
  auto reg = [&](int i) {
    const auto b = static_cast<std::size_t>(64000 + i * 3);
    return std::array<int, 3>{dump[b], dump[b + 1], dump[b + 2]};
  };
  EXPECT_EQ(reg(255), (std::array<int, 3>{63, 50, 50}));
  for (int i = 1; i <= 254; ++i) EXPECT_EQ(reg(i), (std::array<int, 3>{63, 63, 63})) << i;
  EXPECT_EQ(reg(0), (std::array<int, 3>{0, 0, 0}));  // entry 0 as read from the first palette

  // The cleared screen holds only the caption: its glyphs in colour 255 in text row 13 from
  // column 13 on, one character cell each.
  const std::string caption = "Christ, the Lord!  ";
  std::vector<std::uint8_t> expected(64000, 0);
  for (std::size_t n = 0; n < caption.size(); ++n) {
    const std::uint8_t* rows = glyph_rows(static_cast<unsigned char>(caption[n]));
    ASSERT_NE(rows, nullptr);
    const int left = (13 - 1 + static_cast<int>(n)) * 8, top = (13 - 1) * 8;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (rows[y] & (0x80u >> x))
          expected[static_cast<std::size_t>((top + y) * 320 + left + x)] = 255;
      }
    }
  }
  int differing = 0, lit = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto pixel = static_cast<std::uint8_t>(dump[i]);
    differing += pixel != expected[i] ? 1 : 0;
    lit += pixel == 255 ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(lit, 100);  // the glyphs are there
}

// Escape pressed in the middle of a scene, the moments taken from the show with no key.
struct EscapeRun {
  const char* name;
  // The scene's start and the first event after it, which bracket the key.
  const char* from_ev;
  const char* from_name;
  const char* to_ev;
  std::vector<std::string> scenes;
  bool finale_goes_on;  // the Escape is used up by the white-out's fade
  friend void PrintTo(const EscapeRun& run, std::ostream* os) { *os << run.name; }
};

class EscapeInScene : public ::testing::TestWithParam<EscapeRun> {};

TEST_P(EscapeInScene, EndsTheShowTheWayTheSceneAllows) {
  const EscapeRun& c = GetParam();
  const Show& plain = plain_show();
  ASSERT_EQ(plain.run.status, 0) << plain.run.err;
  const TraceEvent* from = plain.first(c.from_ev, "name", c.from_name);
  if (c.from_name[0] == '\0') from = plain.first(c.from_ev);
  ASSERT_NE(from, nullptr);
  const TraceEvent* to = nullptr;
  for (const auto& e : plain.events) {
    if (e.cycle > from->cycle && e.ev == c.to_ev) {
      to = &e;
      break;
    }
  }
  ASSERT_NE(to, nullptr);
  const Cycles key = (from->cycle + to->cycle) / 2;

  const Show show = run_show(c.name, {"--key", seconds_text(key) + "=esc"});
  ASSERT_EQ(show.run.status, 0) << show.run.err;
  EXPECT_EQ(show.run.out, "");
  EXPECT_EQ(scene_names(show.events), c.scenes);
  ASSERT_FALSE(show.events.empty());
  const TraceEvent& exit = show.events.back();
  EXPECT_EQ(exit.ev, "exit");
  EXPECT_EQ(exit.raw("status"), "0");
  // Whatever was playing is cut off: the last thing the speaker does is fall silent.
  const auto silences = show.all("silence");
  ASSERT_FALSE(silences.empty());
  EXPECT_GE(silences.back()->cycle, show.tones.back().cycle);

  // A fade that reads the Escape finishes at its last step and says so.
  bool fade_escaped = false;
  for (const auto* f : show.all("fade")) fade_escaped |= f->raw("escaped") == "true";
  const bool in_fade = std::string(c.to_ev) == "fade";
  EXPECT_EQ(fade_escaped, in_fade);

  if (c.finale_goes_on) {
    // The caption still comes and the carol still ends the show, as with no key.
    EXPECT_NE(show.first("caption"), nullptr);
    EXPECT_NE(show.feeder(13), -1);
    EXPECT_EQ(exit.cycle, plain.events.back().cycle);
  } else {
    EXPECT_EQ(show.first("caption"), nullptr);
    EXPECT_EQ(show.feeder(13), -1);
    // The show ends soon after the key, well inside a second of show time.
    EXPECT_LT(exit.cycle - key, platform::GENERATOR_CLOCK_HZ);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, EscapeInScene,
    ::testing::Values(
        EscapeRun{"fade",
                  "scene",
                  "fade_in",
                  "fade",
                  {"show_first_picture", "fade_in", "end_show"},
                  false},
        EscapeRun{"scroll",
                  "scene",
                  "scroll_panorama",
                  "scene",
                  {"show_first_picture", "fade_in", "scroll_panorama", "touch_up_band", "end_show"},
                  false},
        EscapeRun{"crossfade",
                  "scene",
                  "cross_fade",
                  "fade",
                  {"show_first_picture", "fade_in", "scroll_panorama", "touch_up_band",
                   "cross_fade", "end_show"},
                  false},
        EscapeRun{"lightshow",
                  "scene",
                  "play_light_show",
                  "silence",
                  {"show_first_picture", "fade_in", "scroll_panorama", "touch_up_band",
                   "cross_fade", "cross_fade", "draw_light_strings", "play_light_show", "end_show"},
                  false},
        EscapeRun{
            "twinkle",
            "scene",
            "run_finale",
            "whiteout",
            {"show_first_picture", "fade_in", "scroll_panorama", "touch_up_band", "cross_fade",
             "cross_fade", "draw_light_strings", "play_light_show", "run_finale", "end_show"},
            false},
        EscapeRun{"whiteout", "whiteout", "", "fade", FULL_SHOW, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace veldorin::testing
