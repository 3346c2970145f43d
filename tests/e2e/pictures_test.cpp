// The opening scenes end to end: the first picture, the fade-in, the panorama scroll with the
// band touch-up and the first cross-fade, seen through the render tool's dumps and trace.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>

#include "platform/host.h"
#include "support/fixtures.h"
#include "support/render_run.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;
using platform::Cycles;
using platform::TICK_CYCLES;

constexpr int BAND_BOTTOM_ROW = 149;  // screen row of every block's stored row 0
constexpr int PICTURE_WIDTH = 319;    // the rightmost column stays black until the touch-up
constexpr int PICTURE_ROWS = 100;

// The first picture, by column and stored row; zeros here and there for the touch-up.
int picture_pixel(int c, int r) {
  return (c * 3 + r) % 17 == 0 ? 0 : 1 + (c + 2 * r) % 120;
}
// Strip k of the second picture, by its column (0 or 1) and stored row.
int strip_pixel(int k, int c, int r) {
  return (k + c + r) % 9 == 0 ? 0 : 130 + (k * 7 + c * 3 + r) % 120;
}

void write_scene_data(const fs::path& dir) {
  write_bytes(dir / "VELD1.GFX",
              picture_file(image_block(PICTURE_WIDTH, PICTURE_ROWS, picture_pixel)));
  std::vector<std::uint8_t> strips;
  for (int k = 0; k < 160; ++k) {
    const auto s = image_block(2, 100, [k](int c, int r) { return strip_pixel(k, c, r); });
    strips.insert(strips.end(), s.begin(), s.end());
  }
  write_bytes(dir / "VELD2.GFX", picture_file(strips));
  struct Rgb {
    int r, g, b;
  };
  write_bytes(dir / "VELDV1.PAL", palette_file([](int i) { return Rgb{63, 40, i % 64}; }));
  write_bytes(dir / "VELDV2.PAL", palette_file([](int i) { return Rgb{0, 0, 63 - i % 64}; }));
  write_bytes(dir / "VELDV3.PAL", palette_file([](int) { return Rgb{1, 2, 3}; }));
}

struct Dump {
  std::vector<std::uint8_t> pixels;   // 64000 indexes
  std::vector<std::uint8_t> colours;  // 768 register bytes
  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * 320 + x)]; }
  std::array<int, 3> reg(int i) const {
    const auto b = static_cast<std::size_t>(i * 3);
    return {colours[b], colours[b + 1], colours[b + 2]};
  }
};

Dump read_dump(const fs::path& path) {
  const std::string bytes = read_file(path);
  EXPECT_EQ(bytes.size(), 64000u + 768u) << path;
  Dump d;
  d.pixels.assign(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64000));
  d.colours.assign(bytes.begin() + static_cast<std::ptrdiff_t>(d.pixels.size()), bytes.end());
  d.pixels.resize(64000);
  d.colours.resize(768);
  return d;
}

// The screen expected after scroll frame `f` (-1: the first picture alone), before the touch-up.
std::vector<std::uint8_t> band_after_frame(int f) {
  std::vector<std::uint8_t> screen(64000, 0);
  for (int x = 0; x < 320; ++x) {
    for (int r = 0; r < PICTURE_ROWS; ++r) {
      int colour = 0;
      if (x < 2 * (f + 1)) {
        colour = strip_pixel(f - x / 2, x % 2, r);  // strip k at columns 2(f - k) and 2(f - k) + 1
      } else if (x - 2 * (f + 1) < PICTURE_WIDTH) {
        colour = picture_pixel(x - 2 * (f + 1), r);
      }
      screen[static_cast<std::size_t>((BAND_BOTTOM_ROW - r) * 320 + x)] =
          static_cast<std::uint8_t>(colour);
    }
  }
  return screen;
}

void touch_up(std::vector<std::uint8_t>& screen) {
  for (int x = 250; x < 320; ++x) {
    for (int y = 50; y <= 149; ++y) {
      auto& p = screen[static_cast<std::size_t>(y * 320 + x)];
      if (p == 0) p = 7;
    }
  }
}

// Where two screens differ, for a readable failure.
std::string first_difference(const std::vector<std::uint8_t>& got,
                             const std::vector<std::uint8_t>& want) {
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (got[i] != want[i]) {
      return "(" + std::to_string(i % 320) + ", " + std::to_string(i / 320) + ") is " +
             std::to_string(got[i]) + ", want " + std::to_string(want[i]);
    }
  }
  return "";
}

// The display frame whose retrace ends first after `at`: a fade step begun at `at` writes at the
// end of that frame's retrace, and frame (that + s) is the first to show step s.
std::int64_t retrace_frame_after(Cycles at) {
  // During a retrace it is the frame whose blank began at or before `at`.
  if (platform::retrace_bit_at(at)) return platform::first_frame_at_or_after(at + 1) - 1;
  return platform::first_frame_at_or_after(at);
}

// Half a frame before frame k is composed: a dump asked for then is taken of frame k.
Cycles just_before_frame(std::int64_t k) {
  return platform::blank_start_cycle(k) -
         (platform::blank_start_cycle(k + 1) - platform::blank_start_cycle(k)) / 2;
}

// Counts the retraces that end in (from, to].
int retraces_ending_between(Cycles from, Cycles to) {
  int n = 0;
  for (std::int64_t k = retrace_frame_after(from);; ++k) {
    const Cycles end = platform::next_retrace_edge_after(platform::blank_start_cycle(k));
    if (end > to) break;
    if (end > from) ++n;
  }
  return n;
}

struct Timeline {
  Cycles fade_in = -1, fade_in_end = -1, scroll = -1, touch_up = -1, cross_fade = -1,
         cross_fade_end = -1;
  std::vector<TraceEvent> fades;
};

Timeline read_timeline(const fs::path& trace) {
  Timeline t;
  for (const auto& e : read_trace(trace)) {
    if (e.ev == "fade") t.fades.push_back(e);
    if (e.ev != "scene") continue;
    const std::string name = e.text("name");
    if (name == "fade_in") t.fade_in = e.cycle;
    if (name == "scroll_panorama") t.scroll = e.cycle;
    if (name == "touch_up_band") t.touch_up = e.cycle;
    if (name == "cross_fade" && t.cross_fade < 0) t.cross_fade = e.cycle;
  }
  if (!t.fades.empty()) t.fade_in_end = t.fades[0].cycle;
  if (t.fades.size() > 1) t.cross_fade_end = t.fades[1].cycle;
  return t;
}

class Pictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fresh_dir("pictures"));
    write_scene_data(*dir_);
    // A first run finds when each scene starts; the picture runs ask for dumps at those times.
    const RenderRun run = run_render(
        {"--dir", dir_->string(), "--trace", (*dir_ / "t.jsonl").string(), "--until", "30"});
    ASSERT_EQ(run.status, 0) << run.err;
    timeline_ = new Timeline(read_timeline(*dir_ / "t.jsonl"));
  }
  static void TearDownTestSuite() {
    delete timeline_;
    delete dir_;
  }
  const Timeline& t() const { return *timeline_; }
  const fs::path& dir() const { return *dir_; }

  static fs::path* dir_;
  static Timeline* timeline_;
};
fs::path* Pictures::dir_ = nullptr;
Timeline* Pictures::timeline_ = nullptr;

TEST_F(Pictures, FadesTakeOneRetracePerStepAndTheScrollOneTickPerFrame) {
  ASSERT_GE(t().fades.size(), 2u);
  EXPECT_EQ(t().fades[0].raw("steps"), "300");
  EXPECT_EQ(t().fades[0].raw("escaped"), "false");
  EXPECT_EQ(retraces_ending_between(t().fade_in, t().fade_in_end), 300);
  // The last step is written right after its retrace ends.
  EXPECT_EQ(t().fade_in_end, platform::next_retrace_edge_after(t().fade_in_end - 1));
  EXPECT_EQ(retraces_ending_between(t().cross_fade, t().cross_fade_end), 300);
  EXPECT_EQ(t().touch_up - t().scroll, 160 * TICK_CYCLES);
}

TEST_F(Pictures, BandAndRegistersAtTheChosenMoments) {
  const std::int64_t fade_frame = retrace_frame_after(t().fade_in);
  const std::int64_t cross_frame = retrace_frame_after(t().cross_fade);
  struct Moment {
    const char* name;
    Cycles at;
  };
  const std::vector<Moment> moments = {
      {"picture", t().fade_in / 2},
      {"fade4", just_before_frame(fade_frame + 4)},
      {"fade5", just_before_frame(fade_frame + 5)},
      {"faded", (t().fade_in_end + t().scroll) / 2},
      {"frame0", t().scroll + TICK_CYCLES / 2},
      {"panorama", (t().touch_up + t().cross_fade) / 2},
      {"cross1", just_before_frame(cross_frame + 1)},
  };
  std::vector<std::string> args = {"--dir", dir().string(), "--until", "30"};
  for (const Moment& m : moments) {
    args.push_back("--dump");
    args.push_back(seconds_text(m.at) + "=" + (dir() / m.name).string());
  }
  const RenderRun run = run_render(args);
  ASSERT_EQ(run.status, 0) << run.err;

  // The first picture, stored bottom row first, fills the band from row 149 up while every
  // colour is still black.
  const Dump picture = read_dump(dir() / "picture");
  EXPECT_EQ(first_difference(picture.pixels, band_after_frame(-1)), "");
  for (int i = 0; i < 256; ++i) EXPECT_EQ(picture.reg(i), (std::array<int, 3>{0, 0, 0})) << i;

  // A red of 63 fades in by truncation: 0 through step 4, 1 at step 5; green 40 is still 0.
  EXPECT_EQ(read_dump(dir() / "fade4").reg(9), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(read_dump(dir() / "fade5").reg(9), (std::array<int, 3>{1, 0, 0}));
  EXPECT_EQ(read_dump(dir() / "faded").reg(9), (std::array<int, 3>{63, 40, 9}));

  // After frame 0: strip 0 at columns 0 and 1, the band's former columns from column 2 on.
  const Dump frame0 = read_dump(dir() / "frame0");
  EXPECT_EQ(first_difference(frame0.pixels, band_after_frame(0)), "");

  // After all 160 frames the band holds only strips, strip 0 rightmost, and its black pixels at
  // the right are colour 7.
  std::vector<std::uint8_t> panorama = band_after_frame(159);
  touch_up(panorama);
  const Dump full = read_dump(dir() / "panorama");
  EXPECT_EQ(first_difference(full.pixels, panorama), "");
  EXPECT_EQ(full.at(318, 100), strip_pixel(0, 0, 49));
  EXPECT_EQ(full.at(1, 149), strip_pixel(159, 1, 0));

  // The first cross-fade step: 63 x 299 / 300 and 40 x 299 / 300, truncated.
  EXPECT_EQ(read_dump(dir() / "cross1").reg(9), (std::array<int, 3>{62, 39, (9 * 299 + 54) / 300}));
}

TEST_F(Pictures, EscapeDuringFrameNineEndsTheScrollAfterIt) {
  // Another key during frame 5 is used up by that frame's check and changes nothing.
  const Cycles during_frame_5 = t().scroll + 5 * TICK_CYCLES + TICK_CYCLES / 2;
  const Cycles during_frame_9 = t().scroll + 9 * TICK_CYCLES + TICK_CYCLES / 2;
  const fs::path trace = dir() / "escape.jsonl";
  const RenderRun run = run_render({"--dir", dir().string(), "--trace", trace.string(), "--key",
                                    seconds_text(during_frame_5) + "=x", "--key",
                                    seconds_text(during_frame_9) + "=esc", "--dump",
                                    seconds_text(during_frame_9) + "=" + (dir() / "f9").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto events = read_trace(trace);
  EXPECT_EQ(scene_names(events),
            (std::vector<std::string>{"show_first_picture", "fade_in", "scroll_panorama",
                                      "touch_up_band", "end_show"}));
  const Timeline escaped = read_timeline(trace);
  // Frame 9 ends at the tenth tick, where the Escape is read.
  EXPECT_EQ(escaped.touch_up - escaped.scroll, 10 * TICK_CYCLES);
  // Strips 0 to 9 at columns 19 down to 0, the first picture's columns 0 to 299 from column 20.
  const Dump f9 = read_dump(dir() / "f9");
  EXPECT_EQ(first_difference(f9.pixels, band_after_frame(9)), "");
  EXPECT_EQ(f9.at(0, 149), strip_pixel(9, 0, 0));
  EXPECT_EQ(f9.at(19, 149), strip_pixel(0, 1, 0));
  EXPECT_EQ(f9.at(319, 149), picture_pixel(299, 0));
}

}  // namespace
}  // namespace veldorin::testing
