// The render tool's video: what ffprobe finds in it, and how a missing or failing ffmpeg is told.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/host.h"
#include "support/fixtures.h"
#include "support/media_tools.h"
#include "support/render_run.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

// Every signal whose default action ends a program and which someone may send the tool.
constexpr std::array<int, 7> ENDING_SIGNALS = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                               SIGUSR1, SIGUSR2, SIGALRM};

struct VideoName {
  const char* test_name;
  const char* file;
  bool exact_rate;  // the container keeps the frame rate as an exact fraction
  friend void PrintTo(const VideoName& v, std::ostream* os) { *os << v.test_name; }
};

class VideoOutput : public ::testing::TestWithParam<VideoName> {};

TEST_P(VideoOutput, TwoSecondsMakeAFourThreeH264AtTheDisplayRate) {
  if (!on_path("ffmpeg") || !on_path("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  const auto dir = fresh_dir(std::string("video-") + GetParam().test_name);
  write_minimal_data(dir);
  const fs::path video = dir / GetParam().file;
  const RenderRun run =
      run_render({"--dir", dir.string(), "--until", "2", "--video", video.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto fields = probe_video(video);
  EXPECT_EQ(fields.count("codec_name") ? fields.at("codec_name") : "", "h264");
  EXPECT_EQ(fields.count("width") ? fields.at("width") : "", "1280");
  EXPECT_EQ(fields.count("height") ? fields.at("height") : "", "960");
  EXPECT_EQ(fields.count("pix_fmt") ? fields.at("pix_fmt") : "", "yuv420p");
  // Frames 0 to 139 have their vertical blank within the first two seconds.
  EXPECT_EQ(fields.count("nb_read_frames") ? fields.at("nb_read_frames") : "", "140");
  const std::string rate = fields.count("r_frame_rate") ? fields.at("r_frame_rate") : "";
  if (GetParam().exact_rate) {
    EXPECT_EQ(rate, "125875/1796");  // 25175000 / 359200 in lowest terms
  } else {
    EXPECT_NEAR(rate_of(rate), 70.0863, 0.01) << rate;
  }
  // Nothing is left beside it.
  EXPECT_EQ(names_in(dir).size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, VideoOutput,
    ::testing::Values(VideoName{"mp4", "show.mp4", true},
                      // Neither an option to ffmpeg nor a protocol, just a file name.
                      VideoName{"dashcolon", "-clip:pipe.mp4", true},
                      // Without an extension the container is MP4.
                      VideoName{"noextension", "night show", true},
                      VideoName{"matroska", "show.mkv", false}),
    [](const auto& test) { return std::string(test.param.test_name); });

// A frame in the middle of the scroll, decoded from the video, against the raw dump of the same
// frame: the same moment (the picture moves from frame to frame), every screen pixel a block of 4
// columns by 4 or 5 rows (nearest neighbour from pixel centres) in the colours the registers give.
TEST(VideoPicture, EachFrameIsTheComposedScreenScaledSharp) {
  if (!on_path("ffmpeg") || !on_path("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  const auto dir = fresh_dir("video-picture");
  write_minimal_data(dir);
  constexpr std::int64_t FRAME = 700;
  // Between the blanks of the frame before and this one: the dump takes this frame.
  const double at = static_cast<double>(platform::blank_start_cycle(FRAME - 1) +
                                        platform::blank_start_cycle(FRAME)) /
                    2.0 / static_cast<double>(platform::GENERATOR_CLOCK_HZ);
  char at_text[32];
  std::snprintf(at_text, sizeof at_text, "%.9f", at);
  const fs::path video = dir / "v.mp4", dump = dir / "frame.raw";
  const RenderRun run =
      run_render({"--dir", dir.string(), "--until", "10.1", "--video", video.string(), "--dump",
                  std::string(at_text) + "=" + dump.string()});
  ASSERT_EQ(run.status, 0) << run.err;

  const std::string screen = read_file(dump);
  ASSERT_EQ(screen.size(), 64000u + 768u);
  std::set<char> indexes(screen.begin(), screen.begin() + 64000);
  ASSERT_GE(indexes.size(), 10u) << "the frame shows too little to compare";
  const auto decoded = output_of({"ffmpeg", "-v", "error", "-i", "file:" + video.string(), "-vf",
                                  "select=eq(n\\," + std::to_string(FRAME) + ")", "-frames:v", "1",
                                  "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"});
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->size(), 1280u * 960u * 3u);

  // H.264 at this quality is close to exact, apart from colour shared between neighbouring
  // pixels at sharp colour edges; a frame off by one, or rows or columns off by one, land well
  // above the bound.
  double error = 0;
  for (int y = 0; y < 960; ++y) {
    const int row = (2 * y + 1) * 200 / 1920;
    for (int x = 0; x < 1280; ++x) {
      const auto index =
          static_cast<unsigned char>(screen[static_cast<std::size_t>(row * 320 + x / 4)]);
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        const int want = platform::expand_component(
            static_cast<std::uint8_t>(screen[64000 + index * 3 + static_cast<unsigned>(c)]));
        const int got = static_cast<unsigned char>(
            (*decoded)[static_cast<std::size_t>((y * 1280 + x) * 3 + c)]);
        worst = std::max(worst, std::abs(want - got));
      }
      error += worst;
    }
  }
  EXPECT_LT(error / (1280.0 * 960.0), 3.0);
}

std::vector<std::int16_t> samples_of(const std::string& bytes, std::size_t from) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = from; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[i]);
    const auto high = static_cast<unsigned char>(bytes[i + 1]);
    samples.push_back(static_cast<std::int16_t>(low | (high << 8)));
  }
  return samples;
}

// Where the loudness (the mean level over 64 samples, a little longer than a tone's period)
// crosses half its peak: the starts and ends of the notes, sharp enough to line up two renderings.
std::vector<std::size_t> loudness_edges(const std::vector<std::int16_t>& samples) {
  constexpr std::size_t WINDOW = 64;
  std::vector<double> level(samples.size(), 0.0);
  double sum = 0, peak = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    sum += std::abs(samples[i]);
    if (i >= WINDOW) sum -= std::abs(samples[i - WINDOW]);
    level[i] = sum / WINDOW;
    peak = std::max(peak, level[i]);
  }
  std::vector<std::size_t> edges;
  bool loud = false;
  for (std::size_t i = 0; i < level.size(); ++i) {
    if ((level[i] > peak / 2) != loud) {
      loud = !loud;
      edges.push_back(i);
    }
  }
  return edges;
}

// The video carries the same sound as the WAV of the run, moved so that it starts with the
// first frame: every note starts and ends where it does under the picture.
struct SoundKind {
  const char* file;
  const char* codec;
  friend void PrintTo(const SoundKind& k, std::ostream* os) { *os << k.file; }
};

class VideoSound : public ::testing::TestWithParam<SoundKind> {};

TEST_P(VideoSound, TheShowsSoundRunsInStepWithThePicture) {
  if (!on_path("ffmpeg") || !on_path("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  const auto dir = fresh_dir(std::string("video-sound-") + GetParam().file);
  write_minimal_data(dir);
  const fs::path video = dir / GetParam().file, wav = dir / "s.wav";
  const RenderRun run = run_render(
      {"--dir", dir.string(), "--until", "2", "--video", video.string(), "--wav", wav.string()});
  ASSERT_EQ(run.status, 0) << run.err;

  const auto probed = output_of({"ffprobe", "-v", "error", "-select_streams", "a:0",
                                 "-show_entries", "stream=codec_name,sample_rate,channels,duration",
                                 "-of", "default=noprint_wrappers=1", "file:" + video.string()});
  ASSERT_TRUE(probed.has_value());
  EXPECT_NE(probed->find(std::string("codec_name=") + GetParam().codec), std::string::npos)
      << *probed;
  EXPECT_NE(probed->find("sample_rate=48000"), std::string::npos) << *probed;
  EXPECT_NE(probed->find("channels=1"), std::string::npos) << *probed;

  const auto decoded = output_of({"ffmpeg", "-v", "error", "-i", "file:" + video.string(), "-map",
                                  "0:a:0", "-f", "s16le", "-ac", "1", "-ar", "48000", "pipe:1"});
  ASSERT_TRUE(decoded.has_value());
  const auto under_picture = samples_of(*decoded, 0);
  const auto show_sound = samples_of(read_file(wav), 44);
  // As long as the 140 frames, give or take the last block of the encoding.
  EXPECT_NEAR(static_cast<double>(under_picture.size()), 140 * 359200.0 * 48000 / 25175000, 1100);

  // The first frame is composed at its blank, a fraction of a frame into the show.
  const auto offset = static_cast<std::size_t>(
      (platform::blank_start_cycle(0) * 48000 + platform::GENERATOR_CLOCK_HZ - 1) /
      platform::GENERATOR_CLOCK_HZ);
  const auto want = loudness_edges(show_sound);
  const auto got = loudness_edges(under_picture);
  ASSERT_GE(want.size(), 2u) << "the run makes too little sound to compare";
  ASSERT_GE(got.size(), want.size());
  for (std::size_t n = 0; n < want.size(); ++n) {
    EXPECT_NEAR(static_cast<double>(got[n]), static_cast<double>(want[n] - offset), 4.0)
        << "edge " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, VideoSound,
                         ::testing::Values(SoundKind{"v.mp4", "aac"}, SoundKind{"v.webm", "opus"}),
                         [](const auto& test) { return std::string(test.param.codec); });

struct Failure {
  const char* name;
  const char* fake_ffmpeg;  // a script standing in for ffmpeg; null: no ffmpeg on PATH at all
  const char* output;       // relative to the run's folder
  const char* told;         // what the one-line report says
  friend void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }
};

class VideoFailure : public ::testing::TestWithParam<Failure> {};

// The show still runs to its end and writes everything else; the report is one line, the status
// 3, and a file already at the path is left as it was.
TEST_P(VideoFailure, IsToldInOneLineAfterTheRunAndLosesNothing) {
  const Failure& f = GetParam();
  const auto dir = fresh_dir(std::string("video-failure-") + f.name);
  write_minimal_data(dir);
  const fs::path tools = dir / "tools";
  fs::create_directories(tools);
  if (f.fake_ffmpeg != nullptr) {
    std::ofstream(tools / "ffmpeg") << "#!/bin/sh\n" << f.fake_ffmpeg << "\n";
    fs::permissions(tools / "ffmpeg", fs::perms::owner_all);
  }
  const fs::path video = dir / f.output;
  if (fs::exists(video.parent_path())) write_bytes(video, {'k', 'e', 'e', 'p'});
  const auto before = names_in(dir);

  RenderRun run;
  {
    const char* path = std::getenv("PATH");
    PathOverride only_fake(f.fake_ffmpeg != nullptr ? tools.string() + ":" + (path ? path : "")
                                                    : tools.string());
    run = run_render(
        {"--dir", dir.string(), "--trace", (dir / "t.jsonl").string(), "--video", video.string()});
  }
  EXPECT_EQ(run.status, 3);
  const std::string prefix = "veldorin-render: cannot write the video " + video.string() + ": ";
  EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
  EXPECT_NE(run.err.find(f.told), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  const auto events = read_trace(dir / "t.jsonl");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().ev, "exit");
  if (fs::exists(video.parent_path())) {
    EXPECT_EQ(read_file(video), "keep");
  }
  auto after = names_in(dir);
  after.erase("t.jsonl");
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, VideoFailure,
    ::testing::Values(
        Failure{"missing", nullptr, "show.mp4",
                "cannot start ffmpeg: not installed (not found on PATH); install the Debian "
                "package \"ffmpeg\""},
        // It takes a few frames, then fails: the tool meets a closed pipe and carries on.
        Failure{"dies",
                "head -c 1000000 >/dev/null\necho '[libx264 @ 0x5e1] out of memory' >&2\n"
                "echo 'Conversion failed!' >&2\nexit 1",
                "show.mp4", "ffmpeg exited with status 1: out of memory"},
        Failure{"killed", "kill -9 $$", "show.mp4", "ffmpeg was ended by signal 9"},
        // An ffmpeg built without the encoder the kind of video needs.
        Failure{"noencoder", "echo \"Unknown encoder 'libvpx-vp9'\" >&2\nexit 1", "show.webm",
                "ffmpeg exited with status 1: Unknown encoder 'libvpx-vp9'; this ffmpeg cannot "
                "make VP9 and Opus"},
        Failure{"nofolder", "exit 0", "no/such/folder/show.mp4", "No such file or directory"}),
    [](const auto& test) { return std::string(test.param.name); });

// Ended from outside while ffmpeg works, by any signal whose default is to end a program, the
// tool takes ffmpeg and its temporary files with it (the trace and the frames half written too)
// and then ends by that signal.
class VideoInterrupted : public ::testing::TestWithParam<int> {};

TEST_P(VideoInterrupted, LeavesNoHelperAndNoFileBehind) {
  const int sig = GetParam();
  const auto dir = fresh_dir("video-interrupted-" + std::to_string(sig));
  write_minimal_data(dir);
  const fs::path tools = dir / "tools", started = dir / "started";
  fs::create_directories(tools);
  // Stands for an encoder that is slow to take its frames: it says it runs, then waits.
  std::ofstream(tools / "ffmpeg") << "#!/bin/sh\necho $$ > '" << started.string() << ".part'\nmv '"
                                  << started.string() << ".part' '" << started.string()
                                  << "'\nexec sleep 600\n";
  fs::permissions(tools / "ffmpeg", fs::perms::owner_all);
  const auto before = names_in(dir);

  const pid_t render = ::fork();
  if (render == 0) {
    const std::string path =
        tools.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    ::setenv("PATH", path.c_str(), 1);
    // As from a terminal: whoever started the tests may have left some of them ignored or held.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int s : ENDING_SIGNALS) ::signal(s, SIG_DFL);
    // SIGQUIT ends with a core dump, which would be left in the data folder.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    std::vector<std::string> args =
        program_command(VELDORIN_RENDER_PATH,
                        {"--dir", dir.string(), "--trace", (dir / "t.jsonl").string(), "--video",
                         (dir / "v.mp4").string(), "--frames", (dir / "fr").string()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Not a measure of speed: only a bound, so that a tool that never starts ffmpeg fails the test.
  for (int polls = 0; !fs::exists(started) && polls < 6000; ++polls) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(started)) << "ffmpeg was never started";
  const pid_t helper = std::stoi(read_file(started));
  ::kill(render, sig);
  int status = 0;
  ::waitpid(render, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
  EXPECT_EQ(::kill(helper, 0), -1);  // ended and reaped
  auto after = names_in(dir);
  after.erase("started");
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Signals, VideoInterrupted, ::testing::ValuesIn(ENDING_SIGNALS),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

// A pipe whose reader has gone (`veldorin-render --wav /dev/stdout ... | head -c 1000`) is a
// failed write like a full disk: one line, status 3, and the other outputs still written whole.
TEST(RenderIntoClosedPipe, IsAFailedWriteNotTheEnd) {
  const auto dir = fresh_dir("closed-pipe");
  write_minimal_data(dir);
  const auto before = names_in(dir);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const fs::path err = dir / "err";
  const pid_t render = ::fork();
  if (render == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::close(ends[0]);
    ::dup2(ends[1], STDOUT_FILENO);
    const int errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(errors, STDERR_FILENO);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    std::vector<std::string> args =
        program_command(VELDORIN_RENDER_PATH,
                        {"--dir", dir.string(), "--until", "3", "--wav", "/dev/stdout", "--trace",
                         (dir / "t.jsonl").string(), "--frames", (dir / "fr").string()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(ends[0]);
  ::close(ends[1]);
  int status = 0;
  ::waitpid(render, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(read_file(err), "veldorin-render: cannot write the sound /dev/stdout: Broken pipe\n");
  EXPECT_FALSE(read_trace(dir / "t.jsonl").empty());
  EXPECT_EQ(names_in(dir / "fr").size(), 210u);  // frames 0 to 209 begin within 3 s
  auto after = names_in(dir);
  for (const char* made : {"err", "t.jsonl", "fr"}) after.erase(made);
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace veldorin::testing
