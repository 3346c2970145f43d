// A looping show: each run in one process is the show a new process would run at that time of
// day, frame for frame and event for event, and only a run that ended by itself is followed by
// another.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/host.h"
#include "support/fixtures.h"
#include "support/render_run.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

std::string time_of_day_text(std::int64_t hundredths) {
  const int h = static_cast<int>(hundredths / 360000 % 24),
            m = static_cast<int>(hundredths / 6000 % 60),
            s = static_cast<int>(hundredths / 100 % 60), c = static_cast<int>(hundredths % 100);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", h, m, s, c);
  return text;
}

// The trace's lines, split into runs at each "run" event (which is not part of either run).
std::vector<std::vector<std::string>> runs_of(const std::vector<TraceEvent>& events) {
  std::vector<std::vector<std::string>> runs(1);
  for (const auto& e : events) {
    if (e.ev == "run") {
      runs.emplace_back();
    } else {
      runs.back().push_back(e.line);
    }
  }
  return runs;
}

std::vector<std::string> lines_of(const std::vector<TraceEvent>& events) {
  std::vector<std::string> lines;
  for (const auto& e : events) lines.push_back(e.line);
  return lines;
}

// Moments of a run, in seconds from its start, picked between frames: the black pause, the
// scroll, the light show, the finale's twinkling (which the time of day seeds) and the caption
// at the very end.
const std::vector<double> MOMENTS_S = {0.5, 12.3, 50.1, 100.2, 120.4, 133.39};

TEST(Loop, EachRunIsTheShowANewProcessWouldRunAtItsTimeOfDay) {
  const auto dir = fresh_dir("loop-twice");
  write_minimal_data(dir);
  const auto trace = dir / "loop.jsonl";
  // The second run's start is only known from the loop's own trace: a first pass finds it.
  ASSERT_EQ(run_render({"--dir", dir.string(), "--loop", "2", "--trace", trace.string()}).status,
            0);
  const auto events = read_trace(trace);
  std::int64_t start_cycles = -1, start_hundredths = -1;
  for (const auto& e : events) {
    if (e.ev == "run") {
      EXPECT_EQ(e.raw("number"), "2");
      start_cycles = std::stoll(e.raw("start"));
      start_hundredths = std::stoll(e.raw("time_of_day"));
    }
  }
  ASSERT_GT(start_cycles, 0);

  std::vector<std::string> looped = {"--dir", dir.string(), "--loop", "2"};
  std::vector<std::string> first = {"--dir", dir.string()};
  std::vector<std::string> second = {"--dir",        dir.string(),
                                     "--start-time", time_of_day_text(start_hundredths),
                                     "--trace",      (dir / "second.jsonl").string()};
  for (std::size_t i = 0; i < MOMENTS_S.size(); ++i) {
    const double t = MOMENTS_S[i];
    const std::string n = std::to_string(i);
    looped.push_back("--dump");
    looped.push_back(seconds_text(start_cycles + platform::seconds_to_cycles(t)) + "=" +
                     (dir / ("loop-" + n)).string());
    for (auto* args : {&first, &second}) {
      args->push_back("--dump");
      args->push_back(std::to_string(t) + "=" +
                      (dir / ((args == &first ? "first-" : "second-") + n)).string());
    }
  }
  first.push_back("--trace");
  first.push_back((dir / "first.jsonl").string());
  for (const auto* args : {&looped, &first, &second}) {
    const RenderRun run = run_render(*args);
    ASSERT_EQ(run.status, 0) << run.err;
  }

  const auto runs = runs_of(events);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], lines_of(read_trace(dir / "first.jsonl")));
  EXPECT_EQ(runs[1], lines_of(read_trace(dir / "second.jsonl")));
  bool seeded_apart = false;
  for (std::size_t i = 0; i < MOMENTS_S.size(); ++i) {
    const std::string n = std::to_string(i);
    const std::string loop_screen = read_file(dir / ("loop-" + n));
    ASSERT_EQ(loop_screen.size(), 64000u + 768u);
    EXPECT_EQ(loop_screen, read_file(dir / ("second-" + n))) << "at " << MOMENTS_S[i] << " s";
    if (loop_screen != read_file(dir / ("first-" + n))) seeded_apart = true;
  }
  // The later time of day seeds other twinkles: the second run is not the first one again.
  EXPECT_TRUE(seeded_apart);
}

struct LoopEnd {
  const char* name;
  std::vector<std::string> args;  // "DIR/" stands for the run's folder
  std::size_t runs;               // runs traced
  friend void PrintTo(const LoopEnd& e, std::ostream* os) { *os << e.name; }
};

class LoopEnds : public ::testing::TestWithParam<LoopEnd> {};

// Only a run that ended by itself lets the next one start.
TEST_P(LoopEnds, AfterTheRunThatDidNotEndByItself) {
  const auto dir = fresh_dir(std::string("loop-end-") + GetParam().name);
  write_minimal_data(dir);
  write_bytes(dir / "keys", {'x', 'y'});
  std::vector<std::string> args = {"--dir", dir.string(), "--trace", (dir / "t.jsonl").string()};
  for (const auto& a : GetParam().args) {
    args.push_back(a.rfind("DIR/", 0) == 0 ? (dir / a.substr(4)).string() : a);
  }
  if (std::string(GetParam().name) == "fatal") fs::remove(dir / "VELD2.GFX");
  const RenderRun run = run_render(args);
  EXPECT_EQ(run.status, 0) << run.err;
  const auto runs = runs_of(read_trace(dir / "t.jsonl"));
  ASSERT_EQ(runs.size(), GetParam().runs);
  for (const auto& lines : runs) {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(parse_trace_line(lines.back()).ev, "exit") << lines.back();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopEnds,
    ::testing::Values(
        LoopEnd{"three", {"--loop", "3"}, 3},
        // Escape 10 s into the second run, in the scroll, and in its finale (the twinkling).
        LoopEnd{"escape", {"--loop", "3", "--key", "143.4=esc"}, 2},
        LoopEnd{"escapefinale", {"--loop", "3", "--key", "230=esc"}, 2},
        // Keys other than Escape change nothing.
        LoopEnd{"otherkeys", {"--loop", "2", "--key", "5=a", "--key", "140=up"}, 2},
        // Ended as closing the window would, in the second run.
        LoopEnd{"until", {"--loop", "3", "--until", "150"}, 2},
        // The end of the input ends the show, as a pipe that closes does.
        LoopEnd{"input", {"--loop", "3", "--stdin", "DIR/keys"}, 1},
        // A fatal error ends the loop after its report, once.
        LoopEnd{"fatal", {"--loop", "3"}, 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Loop, TheSoundAndTheTimeOfTheRecordingGoOnAcrossTheRuns) {
  const auto dir = fresh_dir("loop-sound");
  write_minimal_data(dir);
  const auto one = dir / "one.wav", two = dir / "two.wav";
  ASSERT_EQ(run_render({"--dir", dir.string(), "--wav", one.string()}).status, 0);
  ASSERT_EQ(run_render({"--dir", dir.string(), "--loop", "2", "--wav", two.string()}).status, 0);
  const std::string a = read_file(one), b = read_file(two);
  constexpr std::size_t HEADER_BYTES = 44;
  ASSERT_GT(a.size(), HEADER_BYTES);
  // The second run starts less than two frames after the first one's end: the sound is the first
  // run's, a short silence, then the first run's again.
  const std::size_t one_run = a.size() - HEADER_BYTES;
  ASSERT_GE(b.size() - HEADER_BYTES, 2 * one_run);
  EXPECT_LE(b.size() - HEADER_BYTES, 2 * one_run + 2 * 2 * 48000 / 35);
  EXPECT_EQ(b.compare(HEADER_BYTES, one_run, a, HEADER_BYTES, one_run), 0);
}

}  // namespace
}  // namespace veldorin::testing
