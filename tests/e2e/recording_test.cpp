// Recordings of the show from the render tool: each kind of video as ffprobe finds it, every
// frame as a numbered picture, the progress line, and what a failed or interrupted recording
// leaves behind (nothing).
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/host.h"
#include "support/fixtures.h"
#include "support/media_tools.h"
#include "support/render_run.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

constexpr double FRAME_RATE_HZ = 25175000.0 / 359200.0;

// Frames composed in the first `seconds` of the show: each is composed when its blank begins,
// and --until keeps those at the moment itself.
std::int64_t frames_within(double seconds) {
  return platform::first_frame_at_or_after(platform::seconds_to_cycles(seconds) + 1);
}

std::string frame_name(std::int64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame));
  return name;
}

struct Kind {
  const char* name;
  const char* file;
  std::vector<std::string> shape;  // the scaling options given
  const char* streams;             // codec names in stream order
  int width, height;
  std::int64_t frame_step;  // display frames a video frame stands for
  friend void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }
};

class RecordingKinds : public ::testing::TestWithParam<Kind> {};

TEST_P(RecordingKinds, ThreeSecondsAsFfprobeFindsThem) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const Kind& k = GetParam();
  const auto dir = fresh_dir(std::string("recording-") + k.name);
  write_minimal_data(dir);
  const fs::path video = dir / k.file;
  std::vector<std::string> args = {"--dir", dir.string(), "--until",
                                   "3",     "--video",    video.string()};
  args.insert(args.end(), k.shape.begin(), k.shape.end());
  const RenderRun run = run_render(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // no progress line where standard error is no terminal

  const auto streams = output_of({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name",
                                  "-of", "csv=p=0", "file:" + video.string()});
  ASSERT_TRUE(streams.has_value());
  EXPECT_EQ(*streams, k.streams);
  const auto fields = probe_video(video);
  EXPECT_EQ(field(fields, "width"), std::to_string(k.width));
  EXPECT_EQ(field(fields, "height"), std::to_string(k.height));
  const std::int64_t frames = (frames_within(3) + k.frame_step - 1) / k.frame_step;
  EXPECT_EQ(field(fields, "nb_read_frames"), std::to_string(frames));

  const auto format =
      fields_of(output_of({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                           "default=noprint_wrappers=1", "file:" + video.string()})
                    .value_or(""));
  // As long as its frames at the display's rate; a GIF counts its time in hundredths.
  const double duration = static_cast<double>(frames * k.frame_step) / FRAME_RATE_HZ;
  EXPECT_NEAR(std::stod("0" + field(format, "duration")), duration, 0.03);
  if (k.frame_step == 1) {
    EXPECT_NEAR(rate_of(field(fields, "r_frame_rate")), FRAME_RATE_HZ, 0.05);
  }
  EXPECT_EQ(names_in(dir).size(), 6u);  // five data files and the video, nothing beside them
}

INSTANTIATE_TEST_SUITE_P(
    Containers, RecordingKinds,
    ::testing::Values(
        Kind{"mp4", "show.mp4", {}, "h264\naac\n", 1280, 960, 1},
        Kind{"webm", "show.webm", {"--scale", "2"}, "vp9\nopus\n", 640, 480, 1},
        // Square pixels keep the screen's own 16:10.
        Kind{"gif", "show.GIF", {"--scale", "1", "--square-pixels"}, "gif\n", 320, 200, 2}),
    [](const auto& test) { return std::string(test.param.name); });

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Every frame the display composed, numbered from 0 without a gap, each a palette picture at the
// scaled size whose pixels are the screen's at that frame.
TEST(RecordingFrames, EveryComposedFrameAsANumberedPicture) {
  const auto dir = fresh_dir("recording-frames");
  write_minimal_data(dir);
  constexpr std::int64_t FRAME = 700;  // in the middle of the scroll
  const double at = static_cast<double>(platform::blank_start_cycle(FRAME - 1) +
                                        platform::blank_start_cycle(FRAME)) /
                    2.0 / static_cast<double>(platform::GENERATOR_CLOCK_HZ);
  char at_text[32];
  std::snprintf(at_text, sizeof at_text, "%.9f", at);
  const fs::path frames = dir / "frames", dump = dir / "frame.raw";
  const RenderRun run =
      run_render({"--dir", dir.string(), "--until", "10.1", "--frames", frames.string(), "--scale",
                  "1", "--dump", std::string(at_text) + "=" + dump.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const std::int64_t count = frames_within(10.1);
  std::set<std::string> want;
  for (std::int64_t n = 0; n < count; ++n) want.insert(frame_name(n));
  EXPECT_EQ(names_in(frames), want);

  const std::string png = read_file(frames / frame_name(FRAME));
  ASSERT_GE(png.size(), 33u);
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(big_endian(png, 16), 320u);
  EXPECT_EQ(big_endian(png, 20), 240u);
  EXPECT_EQ(static_cast<int>(png[25]), 3);  // colour indexes with a palette

  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed to read the picture back";
  const std::string screen = read_file(dump);
  ASSERT_EQ(screen.size(), 64000u + 768u);
  const auto decoded =
      output_of({"ffmpeg", "-v", "error", "-i", "file:" + (frames / frame_name(FRAME)).string(),
                 "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"});
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->size(), 320u * 240u * 3u);
  // Exact: each screen row shown on the picture rows whose centres it covers.
  int wrong = 0;
  for (int y = 0; y < 240; ++y) {
    const int row = (2 * y + 1) * 200 / 480;
    for (int x = 0; x < 320; ++x) {
      const auto index =
          static_cast<unsigned char>(screen[static_cast<std::size_t>(row * 320 + x)]);
      for (int c = 0; c < 3; ++c) {
        const int want_value = platform::expand_component(
            static_cast<std::uint8_t>(screen[64000 + index * 3 + static_cast<unsigned>(c)]));
        wrong += static_cast<unsigned char>(
                     (*decoded)[static_cast<std::size_t>((y * 320 + x) * 3 + c)]) != want_value;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

struct FramesFailure {
  const char* name;
  const char* folder;  // relative to the run's folder
  const char* told;
  friend void PrintTo(const FramesFailure& f, std::ostream* os) { *os << f.name; }
};

class RecordingFramesFailure : public ::testing::TestWithParam<FramesFailure> {};

// The run still goes to its end; the report is one line, the status 3, and nothing in the folder
// changes: no picture, no half-filled folder, and what was there stays.
TEST_P(RecordingFramesFailure, IsToldAndLeavesEverythingAsItWas) {
  const FramesFailure& f = GetParam();
  const auto dir = fresh_dir(std::string("recording-frames-") + f.name);
  write_minimal_data(dir);
  fs::create_directories(dir / "full");
  write_bytes(dir / "full" / "frame-000000.png", {'o', 'l', 'd'});
  write_bytes(dir / "plain", {'k', 'e', 'e', 'p'});
  const auto before = names_in(dir);
  const fs::path frames = dir / f.folder;
  const RenderRun run = run_render({"--dir", dir.string(), "--until", "1", "--frames",
                                    frames.string(), "--trace", (dir / "t.jsonl").string()});
  EXPECT_EQ(run.status, 3);
  const std::string prefix =
      "veldorin-render: cannot write the frames into " + frames.lexically_normal().string() + ": ";
  EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
  EXPECT_NE(run.err.find(f.told), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  auto after = names_in(dir);
  after.erase("t.jsonl");
  EXPECT_EQ(after, before);
  EXPECT_EQ(names_in(dir / "full"), std::set<std::string>{"frame-000000.png"});
  EXPECT_EQ(read_file(dir / "full" / "frame-000000.png"), "old");
  EXPECT_EQ(read_file(dir / "plain"), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Causes, RecordingFramesFailure,
    ::testing::Values(FramesFailure{"nofolder", "no/such/frames", "cannot make a folder in"},
                      FramesFailure{"notempty", "full", "the folder is not empty"},
                      FramesFailure{"notafolder", "plain", "it is not a folder"}),
    [](const auto& test) { return std::string(test.param.name); });

// Ended from outside while the pictures are being written, the tool takes its unfinished folder
// with it.
TEST(RecordingFramesInterrupted, LeavesNoFolderBehind) {
  const auto dir = fresh_dir("recording-frames-interrupted");
  write_minimal_data(dir);
  const auto before = names_in(dir);
  const pid_t render = ::fork();
  if (render == 0) {
    ::signal(SIGTERM, SIG_DFL);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    // The whole show at the largest scale: far longer than the test takes to end it.
    std::vector<std::string> args = program_command(
        VELDORIN_RENDER_PATH,
        {"--dir", dir.string(), "--frames", (dir / "frames").string(), "--scale", "8"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Until the first pictures are in the hidden folder; only a bound, not a measure of speed.
  bool writing = false;
  for (int polls = 0; !writing && polls < 6000; ++polls) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const auto& name : names_in(dir)) {
      if (name.rfind(".frames.", 0) == 0 && names_in(dir / name).size() >= 2) writing = true;
    }
  }
  ::kill(render, SIGTERM);
  int status = 0;
  ::waitpid(render, &status, 0);
  ASSERT_TRUE(writing) << "no picture was written";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(names_in(dir), before);
}

// Everything written on a terminal by a run whose standard error is that terminal.
std::string terminal_output_of(const std::vector<std::string>& args) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no terminal";
  const std::string slave_name = ::ptsname(master);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(slave, 2);
    ::close(master);
    std::vector<std::string> copy = program_command(VELDORIN_RENDER_PATH, args);
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the terminal's other side closed with the run
    }
  }
  ::close(master);
  ::waitpid(pid, nullptr, 0);
  return text;
}

TEST(RecordingProgress, ShownOnATerminalUnlessQuiet) {
  const auto dir = fresh_dir("recording-progress");
  write_minimal_data(dir);
  // Frames rather than a video: the line does not depend on ffmpeg.
  const std::string shown = terminal_output_of(
      {"--dir", dir.string(), "--until", "2", "--frames", (dir / "a").string(), "--scale", "1"});
  // The whole span is known before the run: the first line already says how long it is.
  EXPECT_NE(shown.find("\r[........................]   0%  show 0:00 of 0:02"), std::string::npos)
      << shown;
  // Taken away at the end, so that the next line starts clean.
  EXPECT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << shown;
  EXPECT_EQ(names_in(dir / "a").size(), static_cast<std::size_t>(frames_within(2)));

  const std::string quiet = terminal_output_of({"--dir", dir.string(), "--until", "2", "--frames",
                                                (dir / "b").string(), "--scale", "1", "--quiet"});
  EXPECT_EQ(quiet, "");
}

}  // namespace
}  // namespace veldorin::testing
