// The render tool's own files. Its outputs: each is put in place whole when it is finished, so
// what is at its name is either the old file or the finished one; through a link the linked file
// is replaced and the link stays; a device is written directly. Its input for the show's standard
// input: one that cannot be read is refused before the show starts.
#include <gtest/gtest.h>

#include <set>

#include "support/fixtures.h"
#include "support/render_run.h"
#include "support/unprivileged.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

TEST(RenderOutputs, LinksStayLinksDevicesAreWrittenAndNothingHiddenIsLeft) {
  const auto dir = fresh_dir("render-outputs");
  write_minimal_data(dir);
  fs::create_directory(dir / "out");
  write_bytes(dir / "out" / "real.jsonl", {'o', 'l', 'd'});
  fs::create_symlink("real.jsonl", dir / "out" / "link.jsonl");
  const RenderRun run = run_render({"--dir", dir.string(), "--until", "2", "--trace",
                                    (dir / "out" / "link.jsonl").string(), "--dump", "1=/dev/null",
                                    "--snapshot", "1=" + (dir / "out" / "s.png").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(dir / "out" / "link.jsonl"));
  const auto events = read_trace(dir / "out" / "real.jsonl");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().ev, "scene");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "out")) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"link.jsonl", "real.jsonl", "s.png"}));
  EXPECT_GT(fs::file_size(dir / "out" / "s.png"), 0u);
  fs::remove_all(dir);
}

// A picture that cannot be written fails the run and leaves nothing hidden behind; the other
// outputs are still put in place.
TEST(RenderOutputs, AnOutputThatCannotBeWrittenFailsTheRunAndLeavesNothingHidden) {
  const auto dir = fresh_dir("render-outputs-failed");
  write_minimal_data(dir);
  write_bytes(dir / "trace.jsonl", {'o', 'l', 'd'});
  // The snapshot's folder does not exist.
  const RenderRun run =
      run_render({"--dir", dir.string(), "--until", "2", "--trace", (dir / "trace.jsonl").string(),
                  "--snapshot", "1=" + (dir / "none" / "s.png").string()});
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(read_file(dir / "trace.jsonl"), "old");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"VELD1.GFX", "VELD2.GFX", "VELDV1.PAL", "VELDV2.PAL",
                                          "VELDV3.PAL", "trace.jsonl"}));
  fs::remove_all(dir);
}

TEST(RenderInputs, AStandardInputThatCannotBeReadIsRefusedBeforeTheShow) {
  const auto dir = fresh_dir("render-inputs");
  write_minimal_data(dir);
  for (const fs::path& input : {dir, dir / "missing"}) {
    const RenderRun run = run_render({"--dir", dir.string(), "--stdin", input.string()});
    EXPECT_EQ(run.status, 2) << input;
    EXPECT_EQ(run.err.rfind("veldorin-render: cannot read " + input.string() + ": ", 0), 0u)
        << run.err;
    EXPECT_EQ(run.out, "");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace veldorin::testing
