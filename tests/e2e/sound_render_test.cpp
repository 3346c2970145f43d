// The sound of a rendered run: the trace's tone events and the WAV written beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/render_run.h"

namespace veldorin::testing {
namespace {

constexpr std::int64_t CYCLES_HZ = 1193180;
constexpr std::int64_t STEP = 2048;

std::uint32_t le(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

TEST(SoundRender, WavAndTraceFollowTheFirstCarolOpening) {
  const auto dir = fresh_dir("sound-render");
  write_minimal_data(dir);
  const RenderRun run = run_render({"--dir", dir.string(), "--trace", (dir / "t.jsonl").string(),
                                    "--wav", (dir / "s.wav").string(), "--until", "8"});
  ASSERT_EQ(run.status, 0) << run.err;

  // The opening's sixteen records back to back, and the first phrase, queued by the carol feeder
  // while the opening's last note sounds, straight after them: the generator never falls silent.
  // --until ends the show as closing the window would, which stops the sound: the one silence
  // comes with that end.
  std::vector<TraceEvent> tones;
  int silences = 0;
  bool ended = false;
  for (const auto& e : read_trace(dir / "t.jsonl")) {
    if (e.ev == "scene" && e.text("name") == "end_show") ended = true;
    if (e.ev == "tone") tones.push_back(e);
    if (e.ev == "silence" && !ended) ++silences;
  }
  EXPECT_TRUE(ended);
  ASSERT_EQ(tones.size(), 17u);
  std::int64_t next = std::stoll(tones[0].raw("step"));
  const std::int64_t first_step = next;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    EXPECT_EQ(tones[i].text("kind"), i % 2 == 0 ? "note" : "gap") << i;
    EXPECT_EQ(std::stoll(tones[i].raw("step")), next) << i;
    EXPECT_EQ(tones[i].cycle, next * STEP) << i;  // traced at the moment it begins
    next += std::stoll(tones[i].raw("steps"));
  }
  EXPECT_EQ(tones[0].raw("divisor"), "1521");  // 784 Hz
  EXPECT_EQ(tones[0].raw("steps"), "393");
  const std::int64_t join_step = first_step + 3588;
  EXPECT_EQ(std::stoll(tones[16].raw("step")), join_step);
  EXPECT_EQ(tones[16].raw("divisor"), "1015");  // the first phrase's d, 1175.5 Hz
  EXPECT_EQ(silences, 0);

  // A 48 kHz 16-bit mono PCM file covering the 8 s.
  const std::string wav = read_file(dir / "s.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le(wav, 20, 2), 1u);
  EXPECT_EQ(le(wav, 22, 2), 1u);
  EXPECT_EQ(le(wav, 24, 4), 48000u);
  EXPECT_EQ(le(wav, 34, 2), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  const std::uint32_t data_bytes = le(wav, 40, 4);
  ASSERT_EQ(data_bytes, 8u * 48000 * 2);
  ASSERT_EQ(wav.size(), 44u + data_bytes);
  std::vector<std::int16_t> s(data_bytes / 2);
  std::memcpy(s.data(), wav.data() + 44, data_bytes);

  auto sample_of_step = [](std::int64_t step) {
    return static_cast<std::size_t>(step * STEP * 48000 / CYCLES_HZ);
  };
  const std::size_t tone_start = sample_of_step(first_step);
  for (std::size_t i = 0; i + 16 < tone_start; ++i) ASSERT_EQ(s[i], 0) << i;
  // The first note's pitch from its rising zero crossings.
  const std::size_t from = tone_start + 480, to = sample_of_step(first_step + 393) - 16;
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double t =
          static_cast<double>(i - 1) + -s[i - 1] / static_cast<double>(s[i] - s[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  ASSERT_GT(crossings, 100);
  EXPECT_NEAR((crossings - 1.0) * 48000 / (last - first), 1193180.0 / 1521, 0.05);
  // Across the join the speaker sounds on: the first phrase's opening note (a period of about 41
  // samples) shows no stretch of silence as long as a period.
  int quiet = 0, longest_quiet = 0;
  for (std::size_t i = sample_of_step(join_step) + 16; i < sample_of_step(join_step + 300); ++i) {
    quiet = std::abs(s[i]) <= 4 ? quiet + 1 : 0;
    longest_quiet = std::max(longest_quiet, quiet);
  }
  EXPECT_LT(longest_quiet, 40);
}

}  // namespace
}  // namespace veldorin::testing
