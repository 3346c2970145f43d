// veldorin-flash-bench over folders of PNG frames written for it: its verdict and status, the
// rate it is told, and the folders it refuses.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "png_writer.h"
#include "support/scratch_dir.h"

namespace veldorin::flashes {
namespace {

namespace fs = std::filesystem;

struct BenchRun {
  int status = -1;
  std::string out;
};

BenchRun run_bench(const std::vector<std::string>& args) {
  std::string command = VELDORIN_FLASH_BENCH_PATH;
  for (const auto& a : args) command += " '" + a + "'";
  command += " 2>&1";
  BenchRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    run.out.append(buffer.data(), n);
  }
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A folder that removes itself, with `count` frames of 64 x 40 in which a rectangle of w x h
// switches between black and white every `every` frames, as palette pictures the way the render
// tool writes them.
class FrameFolder {
 public:
  FrameFolder(int count, int every, int w, int h) : dir_(testing::make_scratch_dir("flash-bench")) {
    std::array<std::uint8_t, 256 * 3> palette{};
    palette.fill(0);
    for (int c = 0; c < 3; ++c) palette[3 + c] = 255;  // colour 1 white
    for (int n = 0; n < count; ++n) {
      std::vector<std::uint8_t> indexes(64 * 40, 0);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
          indexes[y * 64 + x] = static_cast<std::uint8_t>((n / every) % 2);
      }
      char name[32];
      std::snprintf(name, sizeof name, "frame-%06d.png", n);
      EXPECT_TRUE(png::write_indexed_png((dir_ / name).string(), 64, 40, indexes, palette));
    }
  }
  ~FrameFolder() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

TEST(FlashBench, TellsTheVerdictInItsStatus) {
  struct Case {
    const char* name;
    int every, w, h;
    std::vector<std::string> rate;
    int status;
    const char* figure;
  };
  const std::vector<Case> cases = {
      // The whole picture, 70 frames a second switching every 7th: 5 flashes a second.
      {"screen_5hz", 7, 64, 40, {}, 1, "general_most_flashes_a_second=5 "},
      // Told the frames come at 20 a second, the same frames flash 1.5 times in each second.
      {"slower_rate", 7, 64, 40, {"--fps", "20"}, 0, "general_most_flashes_a_second=1 "},
      // A corner of 4 x 4 points: fast, but over less than a quarter of a 21 x 13 field.
      {"small_corner", 7, 4, 4, {}, 0, "general_over_three_field_percent=5.86 "},
  };
  for (const Case& c : cases) {
    const FrameFolder frames(140, c.every, c.w, c.h);
    std::vector<std::string> args = c.rate;
    args.push_back(frames.dir().string());
    const BenchRun run = run_bench(args);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out;
    EXPECT_NE(run.out.find(c.figure), std::string::npos) << c.name << "\n" << run.out;
    EXPECT_NE(run.out.find(c.status == 0 ? "verdict=passes" : "verdict=exceeds"), std::string::npos)
        << c.name;
  }
}

TEST(FlashBench, RefusesWhatItCannotMeasure) {
  const FrameFolder empty(0, 1, 0, 0);
  const FrameFolder frames(3, 1, 8, 8);
  fs::resize_file(frames.dir() / "frame-000001.png", 20);  // cut short
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{}, "no folder of frames given"},
      {{empty.dir().string()}, "no " + (empty.dir() / "frame-000000.png").string()},
      {{frames.dir().string()}, "cannot read " + (frames.dir() / "frame-000001.png").string()},
      {{"--fps", "0", frames.dir().string()}, "bad rate '0' for --fps"},
      {{"--bogus", frames.dir().string()}, "unknown option '--bogus'"},
  };
  for (const auto& [args, told] : refused) {
    const BenchRun run = run_bench(args);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("veldorin-flash-bench: " + told), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace veldorin::flashes
