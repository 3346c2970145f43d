// The render tool's command line and its faults: times, --help and --version, two outputs on one
// file, pictures whose moment never came, an endless standard input, the console's prompt with
// redirected input, a file size limit, and an ffmpeg placed in the data folder.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/host.h"
#include "support/fixtures.h"
#include "support/render_run.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

// Status 2 alone is not enough, because an unusable data folder also ends a run with 2. The usage
// text is what tells a refused option from that.
bool is_usage_error(const RenderRun& run) {
  return run.status == 2 && run.err.find("usage: veldorin-render") != std::string::npos;
}

TEST(RenderTimes, OnlyDecimalSecondsAreTaken) {
  // A folder that does not exist ends a run that got past its options at once.
  const std::vector<std::string> refused = {"0x10", " 5", "5 ", "1e-400", "1e400", "inf", "nan",
                                            "-1",   "+1", "1e", ".",      "",      "5s",  "1,5"};
  // Each string is tried twice, as the whole value of --until and as the part before "=" in
  // --snapshot, so "" becomes the argument "=x.png". "1e-400" and "1e400" are well formed but lie
  // below and above what a double can hold.
  for (const auto& t : refused) {
    EXPECT_TRUE(is_usage_error(run_render({"--dir", "/nonexistent", "--until", t})))
        << "'" << t << "'";
    EXPECT_TRUE(is_usage_error(run_render({"--dir", "/nonexistent", "--snapshot", t + "=x.png"})))
        << "'" << t << "'";
  }
  // These runs end with status 2 as well, but without the usage text: the time was taken and the
  // missing folder stopped the run. The same time also goes through --key, as in ".5=esc".
  for (const std::string t : {"5", "0.5", ".5", "5.", "1e1", "2E-1", "0"}) {
    const RenderRun run = run_render({"--dir", "/nonexistent", "--until", t, "--key", t + "=esc"});
    EXPECT_EQ(run.status, 2) << t;
    EXPECT_EQ(run.err.find("usage:"), std::string::npos) << t << ": " << run.err;
  }
}

TEST(RenderCommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const RenderRun help = run_render({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // Searching backwards from position 0 can match only at the very start, so text printed before
  // the usage line would fail this.
  EXPECT_EQ(help.out.rfind("usage: veldorin-render", 0), 0u);
  // Every option on a line of its own, starting with two blanks and its name.
  for (const std::string option :
       {"--dir", "--start-time", "--key", "--stdin", "--snapshot", "--dump", "--trace", "--wav",
        "--video", "--frames", "--scale", "--square-pixels", "--until", "--console", "--quiet",
        "--help", "--version"}) {
    // The leading line break and the blank after the name keep a mention of the option inside
    // another option's description from counting.
    EXPECT_NE(help.out.find("\n  " + option + " "), std::string::npos) << option;
  }
  const RenderRun version = run_render({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("veldorin-render ") + VELDORIN_VERSION + "\n");
}

TEST(RenderCommandLine, TwoOutputsOnOneFileAreAUsageError) {
  const auto dir = fresh_dir("same-file");
  write_minimal_data(dir);
  write_bytes(dir / "x", {'o', 'l', 'd'});
  // The hard link is a second name for the same file, and the soft link's target "x" is resolved
  // against the folder the link is in. Neither can be recognised by comparing path strings.
  fs::create_hard_link(dir / "x", dir / "hard");
  fs::create_symlink("x", dir / "soft");
  const std::string x = (dir / "x").string();
  // Each row reaches one file by a different route: equal text, a hard link, a "." in a path whose
  // file does not exist yet, a symbolic link, one option given twice, and the frames folder
  // against a file.
  const std::vector<std::vector<std::string>> same = {
      {"--wav", x, "--trace", x},
      {"--wav", x, "--trace", (dir / "hard").string()},
      {"--video", x + ".mp4", "--trace", (dir / "." / "x.mp4").string()},  // neither there yet
      {"--dump", "1=" + x, "--trace", (dir / "soft").string()},
      {"--snapshot", "1=" + x, "--snapshot", "2=" + x},
      {"--frames", x, "--wav", x},
  };
  for (const auto& outputs : same) {
    std::vector<std::string> args = {"--dir", dir.string(), "--until", "1"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    const RenderRun run = run_render(args);
    EXPECT_EQ(run.status, 2) << outputs[0] << " " << outputs[2];
    EXPECT_NE(run.err.find("name the same file"), std::string::npos) << run.err;
    // The refusal has to come before any output is opened for good. The rows share this file, so
    // the old content must also survive for the next row.
    EXPECT_EQ(read_file(dir / "x"), "old");
  }
  // A character device takes any number of outputs.
  const RenderRun run = run_render({"--dir", dir.string(), "--until", "1", "--wav", "/dev/null",
                                    "--trace", "/dev/null", "--dump", "0.5=/dev/null"});
  EXPECT_EQ(run.status, 0) << run.err;
  fs::remove_all(dir);
}

struct MissedRun {
  const char* name;
  std::vector<std::string> args;  // how the show ends before the pictures' moment
  // GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages.
  friend void PrintTo(const MissedRun& run, std::ostream* os) { *os << run.name; }
};

class RenderMoments : public ::testing::TestWithParam<MissedRun> {};

// A picture asked for after the show's end is told, one line each, and the others are written.
TEST_P(RenderMoments, APictureWhoseMomentNeverCameIsToldAndTheOthersAreWritten) {
  const auto dir = fresh_dir(std::string("moments-") + GetParam().name);
  write_minimal_data(dir);
  std::vector<std::string> args = {"--dir",      dir.string(),
                                   "--trace",    (dir / "t.jsonl").string(),
                                   "--dump",     "0.5=" + (dir / "early.raw").string(),
                                   "--snapshot", "5000=" + (dir / "late.png").string(),
                                   "--dump",     "4000=" + (dir / "late.raw").string()};
  // The "showend" case adds nothing here, so its show has to end by itself before 4000 s.
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const RenderRun run = run_render(args);
  EXPECT_EQ(run.status, 3);
  const std::string ended = ": the show ended before then, at ";
  // The snapshot's line comes first although its moment, 5000 s, is later than the dump's 4000 s.
  // The tail stops at "at " because the time of the end differs between the cases.
  EXPECT_EQ(run.err.find("veldorin-render: cannot write the snapshot at 5000 s " +
                         (dir / "late.png").string() + ended),
            0u)
      << run.err;
  EXPECT_NE(run.err.find("\nveldorin-render: cannot write the dump at 4000 s " +
                         (dir / "late.raw").string() + ended),
            std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  // Status 3 must not cost the picture whose moment did come: it is there in full, 64768 bytes.
  EXPECT_EQ(fs::file_size(dir / "early.raw"), 64000u + 768u);
  EXPECT_FALSE(read_trace(dir / "t.jsonl").empty());
  EXPECT_FALSE(fs::exists(dir / "late.png"));
  EXPECT_FALSE(fs::exists(dir / "late.raw"));
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Ends, RenderMoments,
                         ::testing::Values(MissedRun{"until", {"--until", "1"}},
                                           MissedRun{"escape", {"--key", "1=esc"}},
                                           MissedRun{"showend", {}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RenderStdin, AnEndlessStreamRunsTheShowAsWithoutKeys) {
  const auto dir = fresh_dir("stdin-endless");
  write_minimal_data(dir);
  // Runs the show with the extra options and returns each scene's name and cycle. Both calls write
  // the same trace file, so it is read before the next run replaces it.
  auto scenes = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--dir", dir.string(), "--until",
                                     "8",     "--trace",    (dir / "t.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const RenderRun run = run_render(args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::pair<std::string, std::int64_t>> found;
    for (const auto& e : read_trace(dir / "t.jsonl")) {
      if (e.ev == "scene") found.emplace_back(e.text("name"), e.cycle);
    }
    return found;
  };
  const auto without = scenes({});
  // Guards the comparison below, which two empty lists would pass.
  ASSERT_GE(without.size(), 3u);
  // /dev/zero never reports an end of file, so a tool that read its input to the end first would
  // not finish. Equal pairs mean that no scene moved by even one cycle.
  EXPECT_EQ(scenes({"--stdin", "/dev/zero"}), without);
  fs::remove_all(dir);
}

TEST(RenderConsole, TheKeyPromptOnlyWhenStandardInputIsNotRedirected) {
  const auto dir = fresh_dir("console");  // no data files: the show ends with a fatal report
  write_bytes(dir / "input", {'x'});
  // The key at 5 s is there to answer the prompt, since this run has no other input.
  const RenderRun at_console = run_render({"--dir", dir.string(), "--console", "--key", "5=a"});
  EXPECT_EQ(at_console.status, 0) << at_console.err;
  EXPECT_NE(at_console.out.find("File not found"), std::string::npos);
  EXPECT_NE(at_console.out.find("Hit any key to return to system"), std::string::npos);
  const RenderRun redirected =
      run_render({"--dir", dir.string(), "--console", "--stdin", (dir / "input").string()});
  EXPECT_EQ(redirected.status, 0) << redirected.err;
  EXPECT_NE(redirected.out.find("File not found"), std::string::npos);
  EXPECT_EQ(redirected.out.find("Hit any key"), std::string::npos);
  // Only the line that names the missing data file, nothing of a prompt that could not be answered.
  EXPECT_EQ(redirected.err.find('\n'), redirected.err.size() - 1) << redirected.err;
  EXPECT_NE(redirected.err.find("VELD1.GFX: no such file"), std::string::npos) << redirected.err;
  fs::remove_all(dir);
}

// Each test runs in a process of its own, so the limit and PATH are set around one run.
TEST(RenderLimits, AFileSizeLimitIsAFailedWriteAndLeavesNothingHidden) {
  const auto dir = fresh_dir("file-size-limit");
  write_minimal_data(dir);
  // A folder apart from the data files, so that the listing at the end shows only what the run
  // left.
  fs::create_directory(dir / "out");
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Copying keeps the hard limit as it was. Only the soft one is lowered, so the process may raise
  // it again after the run.
  rlimit limit = saved;
  // The tool inherits this limit. Three seconds of 48 kHz 16-bit mono sound take 288000 bytes, far
  // above 8192, while the trace is expected to fit.
  limit.rlim_cur = 8192;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const RenderRun run =
      run_render({"--dir", dir.string(), "--until", "3", "--trace",
                  (dir / "out" / "t.jsonl").string(), "--wav", (dir / "out" / "w.wav").string()});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Going over the limit raises SIGXFSZ, which by default kills the process. A status of 3 shows
  // that the tool outlives it and reports the failed write.
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "veldorin-render: cannot write the sound " + (dir / "out" / "w.wav").string() +
                         ": File too large\n");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "out")) names.insert(e.path().filename());
  // The trace is still put in place, and neither a partial sound file nor a temporary one stays
  // beside it.
  EXPECT_EQ(names, std::set<std::string>{"t.jsonl"});
  fs::remove_all(dir);
}

TEST(RenderVideo, AnFfmpegInTheDataFolderIsNeverRun) {
  const auto dir = fresh_dir("ffmpeg-in-data");
  write_minimal_data(dir);
  const fs::path fake = dir / "ffmpeg";
  {
    // The inner block closes the script before the run. Its text would otherwise still sit in the
    // buffer, and Linux refuses to execute a file that is open for writing.
    std::ofstream script(fake);
    script << "#!/bin/sh\ntouch \"" << (dir / "ran").string() << "\"\nexit 1\n";
  }
  // Without the execute permission the script could not run under any search order, and the test
  // would prove nothing.
  fs::permissions(fake, fs::perms::owner_all);
  // Copied into a string because setenv may invalidate the pointer from getenv. With "/usr/bin"
  // saved, the run sees ":.:/usr/bin", so both entries for the current folder come before the real
  // ones.
  const std::string saved = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  // An empty entry and "." both stand for the folder the tool is in.
  ::setenv("PATH", (":.:" + saved).c_str(), 1);
  const RenderRun run = run_render({"--dir", dir.string(), "--until", "0.3", "--scale", "1",
                                    "--video", (dir / "v.gif").string()});
  ::setenv("PATH", saved.c_str(), 1);
  // The script's only trace is this marker file. The checks after it require the video to be made
  // all the same, so refusing the whole search would not pass.
  EXPECT_FALSE(fs::exists(dir / "ran"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GT(fs::file_size(dir / "v.gif"), 0u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace veldorin::testing
