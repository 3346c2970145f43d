// The show's spine end to end: the scene order, Escape and the other keys, redirected input, the
// command line of the render tool.
#include <gtest/gtest.h>

#include "platform/host.h"
#include "support/fixtures.h"
#include "support/render_run.h"

namespace veldorin::testing {
namespace {

// Compared as a whole vector, so order, repeats and the absence of other scenes all count: a run
// with a single cross_fade fails.
const std::vector<std::string> FULL_SHOW = {
    "show_first_picture", "fade_in",    "scroll_panorama",    "touch_up_band",
    "cross_fade",         "cross_fade", "draw_light_strings", "play_light_show",
    "run_finale",         "end_show"};
const std::vector<std::string> ENDED_AFTER_FADE_IN = {"show_first_picture", "fade_in", "end_show"};

// One parameterised run. The name becomes both the folder suffix and the gtest case name, so it
// has to be unique and hold only letters and digits. The args are added after the common --dir and
// --trace.
struct KeyRun {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> scenes;
  // gtest finds this by argument-dependent lookup and shows the name in failure messages instead
  // of the struct's raw bytes.
  friend void PrintTo(const KeyRun& run, std::ostream* os) { *os << run.name; }
};

class Spine : public ::testing::TestWithParam<KeyRun> {};

TEST_P(Spine, RunsTheScenesTheKeysAllow) {
  const auto dir = fresh_dir(std::string("spine-") + GetParam().name);
  write_minimal_data(dir);
  std::vector<std::string> args = {"--dir", dir.string(), "--trace", (dir / "t.jsonl").string()};
  // The run's folder is not known when the parameters are built, so an argument that starts with
  // STDIN stands for a file in it: "STDINplain" loses its first five characters and becomes
  // dir/plain. The match is case-sensitive and "--stdin" passes unchanged.
  for (const auto& a : GetParam().args) {
    args.push_back(a.find("STDIN") == 0 ? (dir / a.substr(5)).string() : a);
  }
  // Both input files are written for every case, used or not, and have to exist before the tool
  // starts.
  write_bytes(dir / "plain", {'x'});
  write_bytes(dir / "escape", {27, 'x'});
  const RenderRun run = run_render(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");  // a normal end prints nothing
  const auto events = read_trace(dir / "t.jsonl");
  EXPECT_EQ(scene_names(events), GetParam().scenes);
  // back() on an empty vector is undefined, so an empty trace has to stop the test here.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().ev, "exit");
  EXPECT_EQ(events.back().raw("status"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Spine,
    ::testing::Values(
        KeyRun{"nokey", {}, FULL_SHOW},
        // Escape in the black pause: the fade-in still runs (it is cut short), then the end.
        KeyRun{"escape", {"--key", "0.5=esc"}, ENDED_AFTER_FADE_IN},
        // Keys without a character code, and other characters, never end the show.
        KeyRun{"otherkeys",
               {"--key", "0.5=up", "--key", "0.5=f1", "--key", "0.6=a", "--key", "0.7=enter"},
               FULL_SHOW},
        // Redirected input: each read takes a byte, and its end ends the show.
        KeyRun{"stdinplain", {"--stdin", "STDINplain"}, ENDED_AFTER_FADE_IN},
        KeyRun{"stdinescape", {"--stdin", "STDINescape"}, ENDED_AFTER_FADE_IN}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SpineKeys, ExtendedKeysAreTracedAsZeroAndScanCode) {
  const auto dir = fresh_dir("keytrace");
  write_minimal_data(dir);
  const RenderRun run = run_render({"--dir", dir.string(), "--trace", (dir / "t.jsonl").string(),
                                    "--key", "0.5=up", "--key", "0.5=esc"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> codes;
  for (const auto& e : read_trace(dir / "t.jsonl")) {
    if (e.ev == "key") codes.push_back(e.raw("codes"));
  }
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0], "[0,72]");  // no character code, then the up arrow's scan code
  EXPECT_EQ(codes[1], "[27]");
}

// The clock starts half a second before midnight, so the time of day wraps to zero within the
// pause. Escape waits until 2 s so that it does not cut the pause short.
TEST(SpineTiming, BlackPauseAcrossMidnightLastsOneSecond) {
  const auto dir = fresh_dir("midnight");
  write_minimal_data(dir);
  const RenderRun run = run_render({"--dir", dir.string(), "--trace", (dir / "t.jsonl").string(),
                                    "--start-time", "23:59:59.50", "--key", "2=esc"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto events = read_trace(dir / "t.jsonl");
  // Cycle 0 is a valid time, so -1 marks a scene that was not seen.
  std::int64_t picture = -1, fade = -1;
  for (const auto& e : events) {
    if (e.ev != "scene") continue;
    if (e.text("name") == "show_first_picture") picture = e.cycle;
    if (e.text("name") == "fade_in") fade = e.cycle;
  }
  ASSERT_GE(picture, 0);
  ASSERT_GE(fade, 0);
  // Cycles divided by cycles per second give seconds; the bounds below accept 0.94 to 1.06 s.
  const double pause = static_cast<double>(fade - picture) / 1193180.0;
  EXPECT_GE(pause, 1.0 - 0.06);
  EXPECT_LE(pause, 1.0 + 0.06);
}

// --until ends the show the way closing the live window does: in order, at that moment.
TEST(RenderUntil, EndsTheShowInOrderAtThatMoment) {
  const auto dir = fresh_dir("until");
  write_minimal_data(dir);
  const RenderRun run =
      run_render({"--dir", dir.string(), "--trace", (dir / "t.jsonl").string(), "--until", "3"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto events = read_trace(dir / "t.jsonl");
  const auto scenes = scene_names(events);
  ASSERT_FALSE(scenes.empty());
  EXPECT_EQ(scenes.back(), "end_show");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().ev, "exit");
  EXPECT_EQ(events.back().raw("status"), "0");
  // Exact, with no tolerance: the exit is traced at the very cycle that 3 s converts to.
  EXPECT_EQ(events.back().cycle, platform::seconds_to_cycles(3.0));
}

TEST(RenderCommandLine, UsageErrorsExitWithTwoBeforeTheShowStarts) {
  // Each row holds one mistake: an unknown option, a bad or missing value, a key without its time,
  // or a scale that is out of range or has trailing text.
  const std::vector<std::vector<std::string>> bad = {
      {"--frobnicate"},
      {"--start-time", "25:00:00.00"},
      {"--start-time", "noon"},
      {"--key", "1=nosuchkey"},
      {"--key", "esc"},
      {"--snapshot", "x.png"},
      {"--dir"},
      {"--video", "show.avi"},
      {"--video", "show."},
      {"--scale", "0"},
      {"--scale", "9"},
      {"--scale", "2x"},
  };
  for (const auto& args : bad) {
    const RenderRun run = run_render(args);
    EXPECT_EQ(run.status, 2) << args[0];
    // An unreadable --stdin file also gives status 2, so the usage text is what shows that the
    // command line itself was refused.
    EXPECT_NE(run.err.find("usage: veldorin-render"), std::string::npos) << args[0];
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace veldorin::testing
