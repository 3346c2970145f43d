// The render tool's video and frames at a rate of their own (--fps) and of the scene's band only
// (--crop band): which composed frame each picture shows, the pictures' sizes and rows, what
// ffprobe finds in such a video, and the values refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/fixtures.h"
#include "support/media_tools.h"
#include "support/render_run.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

std::string frame_name(std::int64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame));
  return name;
}

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Frames composed in the first `seconds`: each at the start of its blank, --until keeping those
// at the moment itself.
std::int64_t frames_within(double seconds) {
  return platform::first_frame_at_or_after(platform::seconds_to_cycles(seconds) + 1);
}

// 4 s of the show: black for its first second, then the fade-in, which changes the screen at
// nearly every frame, so that a picture showing a neighbouring frame differs from the right one.
constexpr double SHOWN_SECONDS = 4;

// The frames of the show at the display's own rate, rendered once for the whole suite.
class DisplayFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fresh_dir("frame-rate-display"));
    write_minimal_data(*dir_);
    const RenderRun run = run_render({"--dir", dir_->string(), "--until", "4", "--frames",
                                      (*dir_ / "all").string(), "--scale", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string display_frame(std::int64_t frame) {
    return read_file(*dir_ / "all" / frame_name(frame));
  }
  static fs::path* dir_;
};

fs::path* DisplayFrames::dir_ = nullptr;

struct Rate {
  const char* name;
  const char* fps;
  std::int64_t numerator, denominator;  // the rate, pictures a second
  friend void PrintTo(const Rate& r, std::ostream* os) { *os << r.fps; }
};

class PicturesAtARate : public DisplayFrames, public ::testing::WithParamInterface<Rate> {};

// Picture k stands k / rate after the first frame's moment and shows the newest frame composed
// by then: frame i is composed i * 359200 pixel clocks (of 25175000 a second) after frame 0.
TEST_P(PicturesAtARate, EachShowsTheNewestFrameComposedByItsMoment) {
  const Rate& r = GetParam();
  const auto dir = fresh_dir(std::string("frame-rate-") + r.name);
  write_minimal_data(dir);
  const RenderRun run = run_render({"--dir", dir.string(), "--until", "4", "--frames",
                                    (dir / "f").string(), "--scale", "1", "--fps", r.fps});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // The pictures before the moment the first frame after the run would have been composed.
  const std::int64_t frames = frames_within(SHOWN_SECONDS);
  std::int64_t pictures = 0;
  while (pictures * r.denominator * platform::PIXEL_CLOCK_HZ <
         frames * platform::FRAME_PIXEL_CLOCKS * r.numerator) {
    ++pictures;
  }
  ASSERT_EQ(names_in(dir / "f").size(), static_cast<std::size_t>(pictures));

  int wrong = 0;
  std::int64_t changes = 0;  // pictures whose frame differs from the one before: a check that bites
  for (std::int64_t k = 0; k < pictures; ++k) {
    std::int64_t shown = 0;
    while ((shown + 1) * platform::FRAME_PIXEL_CLOCKS * r.numerator <=
           k * r.denominator * platform::PIXEL_CLOCK_HZ) {
      ++shown;
    }
    const std::string want = display_frame(shown);
    ASSERT_FALSE(want.empty()) << "frame " << shown;
    if (shown > 0 && want != display_frame(shown - 1)) ++changes;
    if (read_file(dir / "f" / frame_name(k)) != want) {
      ++wrong;
      ADD_FAILURE() << "picture " << k << " does not show frame " << shown;
      if (wrong > 5) break;
    }
  }
  EXPECT_GE(changes, pictures / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, PicturesAtARate,
    ::testing::Values(Rate{"r60", "60", 60, 1}, Rate{"r50", "50", 50, 1}, Rate{"r30", "30", 30, 1},
                      Rate{"r25", "25", 25, 1}, Rate{"r24", "24", 24, 1},
                      Rate{"ntsc", "30000/1001", 30000, 1001}, Rate{"decimal", "23.976", 2997, 125},
                      // Faster than the display: some frames are shown twice.
                      Rate{"r144", "144", 144, 1}, Rate{"r1", "1", 1, 1},
                      // The display's own: every frame once, as without the option.
                      Rate{"show", "show", 125875, 1796}),
    [](const auto& test) { return std::string(test.param.name); });

// The band is the screen's rows 50 to 149 at the pixel shape of the whole screen: 100 rows as
// they are with square pixels, 120 with the 1.2 stretch, each picture row showing the band's row
// under its centre.
struct Crop {
  const char* name;
  std::vector<std::string> shape;
  int width, height;
  friend void PrintTo(const Crop& c, std::ostream* os) { *os << c.name; }
};

class BandCrop : public DisplayFrames, public ::testing::WithParamInterface<Crop> {};

TEST_P(BandCrop, ShowsRowsFiftyTo149AtTheSamePixelShape) {
  const Crop& c = GetParam();
  const auto dir = fresh_dir(std::string("frame-crop-") + c.name);
  write_minimal_data(dir);
  std::vector<std::string> args = {"--dir",  dir.string(), "--until",  "4",
                                   "--crop", "band",       "--frames", (dir / "f").string()};
  args.insert(args.end(), c.shape.begin(), c.shape.end());
  const RenderRun run = run_render(args);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(names_in(dir / "f").size(), static_cast<std::size_t>(frames_within(SHOWN_SECONDS)));

  constexpr std::int64_t FRAME = 200;  // in the fade-in, the band lit
  const std::string png = read_file(dir / "f" / frame_name(FRAME));
  ASSERT_GE(png.size(), 26u);
  EXPECT_EQ(big_endian(png, 16), static_cast<std::uint32_t>(c.width));
  EXPECT_EQ(big_endian(png, 20), static_cast<std::uint32_t>(c.height));
  EXPECT_EQ(static_cast<int>(png[25]), 3);  // colour indexes with a palette

  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed to read the pictures back";
  auto rgb_of = [](const fs::path& picture) {
    return output_of({"ffmpeg", "-v", "error", "-i", "file:" + picture.string(), "-f", "rawvideo",
                      "-pix_fmt", "rgb24", "pipe:1"})
        .value_or("");
  };
  const std::string band = rgb_of(dir / "f" / frame_name(FRAME));
  const std::string screen = rgb_of(*dir_ / "all" / frame_name(FRAME));  // 320 x 240
  ASSERT_EQ(band.size(), static_cast<std::size_t>(c.width * c.height * 3));
  ASSERT_EQ(screen.size(), 320u * 240u * 3u);
  const int scale = c.width / 320;
  int wrong = 0;
  for (int y = 0; y < c.height; ++y) {
    const int band_row = (2 * y + 1) * 100 / (2 * c.height);
    // The same screen row in the whole screen's picture at scale 1: the first of its rows.
    int screen_y = 0;
    while ((2 * screen_y + 1) * 200 / 480 < 50 + band_row) ++screen_y;
    for (int x = 0; x < c.width; ++x) {
      for (int k = 0; k < 3; ++k) {
        wrong += band[static_cast<std::size_t>((y * c.width + x) * 3 + k)] !=
                 screen[static_cast<std::size_t>((screen_y * 320 + x / scale) * 3 + k)];
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // Not all one colour: the band shows the scene.
  EXPECT_NE(band.find_first_not_of(band.substr(0, 3)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BandCrop,
    ::testing::Values(Crop{"square", {"--scale", "1", "--square-pixels"}, 320, 100},
                      Crop{"stretched", {"--scale", "1"}, 320, 120},
                      Crop{"scale3", {"--scale", "3"}, 960, 360}),
    [](const auto& test) { return std::string(test.param.name); });

// ffprobe reads the rate back as the fraction given; the sound is laid under the pictures as long
// as they last, and a cropped video is the band's size.
struct VideoCase {
  const char* name;
  std::vector<std::string> options;
  const char* file;
  const char* rate;  // r_frame_rate as ffprobe gives it; null: its guess from a GIF's hundredths
  int width, height;
  std::int64_t numerator, denominator;
  friend void PrintTo(const VideoCase& v, std::ostream* os) { *os << v.name; }
};

class VideoAtARate : public ::testing::TestWithParam<VideoCase> {};

TEST_P(VideoAtARate, FfprobeFindsTheRateTheSizeAndTheSoundAsLong) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const VideoCase& v = GetParam();
  const auto dir = fresh_dir(std::string("frame-rate-video-") + v.name);
  write_minimal_data(dir);
  const fs::path video = dir / v.file;
  std::vector<std::string> args = {"--dir", dir.string(), "--until",
                                   "3",     "--video",    video.string()};
  args.insert(args.end(), v.options.begin(), v.options.end());
  const RenderRun run = run_render(args);
  ASSERT_EQ(run.status, 0) << run.err;

  const auto fields = probe_video(video);
  if (v.rate != nullptr) {
    EXPECT_EQ(field(fields, "r_frame_rate"), v.rate);
  }
  EXPECT_EQ(field(fields, "width"), std::to_string(v.width));
  EXPECT_EQ(field(fields, "height"), std::to_string(v.height));
  const std::int64_t frames = frames_within(3);
  std::int64_t pictures = 0;
  while (pictures * v.denominator * platform::PIXEL_CLOCK_HZ <
         frames * platform::FRAME_PIXEL_CLOCKS * v.numerator) {
    ++pictures;
  }
  EXPECT_EQ(field(fields, "nb_read_frames"), std::to_string(pictures));

  const auto durations = output_of({"ffprobe", "-v", "error", "-show_entries", "stream=duration",
                                    "-of", "csv=p=0", "file:" + video.string()});
  ASSERT_TRUE(durations.has_value());
  std::vector<double> seconds;
  std::size_t at = 0;
  while (at < durations->size()) {
    const auto end = durations->find('\n', at);
    seconds.push_back(std::stod("0" + durations->substr(at, end - at)));
    at = end == std::string::npos ? durations->size() : end + 1;
  }
  const double length =
      static_cast<double>(pictures * v.denominator) / static_cast<double>(v.numerator);
  ASSERT_FALSE(seconds.empty());
  EXPECT_NEAR(seconds[0], length, 0.03);
  if (seconds.size() > 1) {
    EXPECT_NEAR(seconds[1], length, 0.03);  // the sound
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VideoAtARate,
    ::testing::Values(
        VideoCase{"mp4at60", {"--fps", "60"}, "v.mp4", "60/1", 1280, 960, 60, 1},
        VideoCase{"band", {"--fps", "25", "--crop", "band"}, "v.mp4", "25/1", 1280, 480, 25, 1},
        VideoCase{"ntsc", {"--fps", "30000/1001"}, "v.mov", "30000/1001", 1280, 960, 30000, 1001},
        // A GIF takes every second frame unless given a rate of its own.
        VideoCase{"gif", {"--scale", "1"}, "v.gif", nullptr, 320, 240, 125875, 3592},
        VideoCase{"gifat25",
                  {"--scale", "1", "--fps", "25", "--crop", "band"},
                  "v.gif",
                  "25/1",
                  320,
                  120,
                  25,
                  1}),
    [](const auto& test) { return std::string(test.param.name); });

// A rate or a crop the tool does not take is a usage error, told before anything runs.
TEST(FrameRateOptions, RefusedValuesAreUsageErrors) {
  const std::map<std::vector<std::string>, std::string> refused = {
      {{"--fps", "0"}, "bad rate '0' for --fps"},
      {{"--fps", "241"}, "bad rate '241' for --fps"},
      {{"--fps", "0.5"}, "bad rate '0.5' for --fps"},
      {{"--fps", "-60"}, "bad rate '-60' for --fps"},
      {{"--fps", "60/0"}, "bad rate '60/0' for --fps"},
      {{"--fps", "60/"}, "bad rate '60/' for --fps"},
      {{"--fps", "1e2"}, "bad rate '1e2' for --fps"},
      {{"--fps", " 60"}, "bad rate ' 60' for --fps"},
      {{"--fps", "."}, "bad rate '.' for --fps"},
      {{"--fps", "ntsc"}, "bad rate 'ntsc' for --fps"},
      {{"--crop", "top"}, "bad crop 'top' for --crop (want band or none)"},
      {{"--crop", ""}, "bad crop '' for --crop"},
      {{"--video", "v.gif", "--fps", "60"}, "a GIF plays at most 50 frames a second"},
  };
  for (const auto& [options, told] : refused) {
    std::vector<std::string> args = {"--dir", "/nonexistent"};
    args.insert(args.end(), options.begin(), options.end());
    const RenderRun run = run_render(args);
    EXPECT_EQ(run.status, 2) << options[1];
    EXPECT_EQ(run.err.rfind("veldorin-render: " + told, 0), 0u) << run.err;
    EXPECT_NE(run.err.find("usage: veldorin-render"), std::string::npos) << options[1];
  }
  // Taken: each gets past the options to the missing folder (status 2 without the usage).
  for (const std::string fps : {"1", "240", "60.", "29.97", "0060", "120000/1001", "show"}) {
    const RenderRun run = run_render({"--dir", "/nonexistent", "--fps", fps, "--crop", "none"});
    EXPECT_EQ(run.status, 2) << fps;
    EXPECT_EQ(run.err.find("usage:"), std::string::npos) << fps << ": " << run.err;
  }
}

}  // namespace
}  // namespace veldorin::testing
