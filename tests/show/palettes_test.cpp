#include "show/palettes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "display/screen.h"
#include "host/errors.h"
#include "host/file_access.h"
#include "host/keyboard.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"
#include "show/show_state.h"
#include "support/fixtures.h"
#include "support/render_run.h"
#include "support/unprivileged.h"

namespace veldorin {
namespace {

namespace fs = std::filesystem;
using Registers = std::array<std::array<std::uint8_t, 3>, 256>;

PaletteSet filled_set(std::int16_t value) {
  PaletteSet set;
  set.fill({value, value, value});
  return set;
}

std::vector<std::uint8_t> palette_bytes(const PaletteSet& set) {
  return testing::palette_file([&](int i) { return set[static_cast<std::size_t>(i)]; });
}

// Every entry different, components in 0..63.
PaletteSet ramp_set() {
  PaletteSet set;
  for (int i = 0; i < 256; ++i) {
    set[i] = {static_cast<std::int16_t>(i % 64), static_cast<std::int16_t>((i * 7) % 64),
              static_cast<std::int16_t>(63 - i % 64)};
  }
  return set;
}

TEST(PaletteFile, ReadsEntriesAfterTheSkippedBytesAndZeroesWhatAShortFileLacks) {
  PaletteSet full = ramp_set();
  full[9] = {-1, 300, -32768};  // signed 16-bit, kept as they are
  const auto bytes = palette_bytes(full);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    PaletteSet expected;
  };
  PaletteSet only_red_0{};
  only_red_0[0].r = full[0].r;
  PaletteSet half_entry{};
  half_entry[0].r = static_cast<std::int16_t>(bytes[6]);  // the missing high byte reads as 0
  std::vector<std::uint8_t> longer = bytes;
  longer.insert(longer.end(), 100, 0x77);
  std::vector<std::uint8_t> other_header = bytes;
  std::fill(other_header.begin(), other_header.begin() + 6, 0x00);
  const std::vector<Case> cases = {
      {"exactly 1542 bytes", bytes, full},
      {"bytes after the last entry", longer, full},
      {"a different header", other_header, full},
      {"header only", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6), {}},
      {"one component", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8), only_red_0},
      {"half a component", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 7), half_entry},
      {"empty", {}, {}},
  };
  const fs::path dir = testing::fresh_dir("palette-read");
  for (const Case& c : cases) {
    testing::write_bytes(dir / "P.PAL", c.file);
    PaletteSet set = filled_set(50);
    load_palette_file((dir / "P.PAL").string(), set);
    EXPECT_EQ(set, c.expected) << c.what;
    EXPECT_EQ(open_file_count(), 0) << c.what;
  }
}

TEST(PaletteFile, AMissingFileIsCreatedEmptyAndGivesBlack) {
  const fs::path dir = testing::fresh_dir("palette-missing");
  PaletteSet set = filled_set(50);
  load_palette_file((dir / "VELDV2.PAL").string(), set);
  EXPECT_EQ(set, PaletteSet{});
  ASSERT_TRUE(fs::is_regular_file(dir / "VELDV2.PAL"));
  EXPECT_EQ(fs::file_size(dir / "VELDV2.PAL"), 0u);
  EXPECT_EQ(open_file_count(), 0);
}

TEST(PaletteFile, RefusedOpensAreFatalWithTheirMessages) {
  const fs::path dir = testing::fresh_dir("palette-refused");
  fs::create_directory(dir / "DIR.PAL");
  testing::write_bytes(dir / "HELD.PAL", palette_bytes(ramp_set()));
  // The test itself holds the file under an exclusive lock, as another program would.
  const int holder = ::open((dir / "HELD.PAL").c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  struct Case {
    std::string name;
    std::uint8_t number;
    const char* message;
  };
  const std::vector<Case> cases = {
      {(dir / "NOWHERE/VELDV1.PAL").string(), ERR_PATH_NOT_FOUND, "Path not found"},
      {(dir / "DIR.PAL").string(), ERR_PATH_FILE_ACCESS, "Path/File access error"},
      {(dir / "HELD.PAL").string(), ERR_PERMISSION_DENIED, "Permission denied"},
  };
  for (const Case& c : cases) {
    PaletteSet set = filled_set(50);
    try {
      load_palette_file(c.name, set);
      ADD_FAILURE() << c.name << " opened";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, c.number) << c.name;
      EXPECT_EQ(error_message(error.number), c.message);
    }
    EXPECT_EQ(set, filled_set(50)) << c.name;  // a refused open changes nothing
    EXPECT_EQ(open_file_count(), 0) << c.name;
  }
  EXPECT_FALSE(fs::exists(dir / "NOWHERE"));
  ::close(holder);
}

// Where the file modes refuse an access: a file that can still be opened one way loads (what it
// cannot read is black), one that cannot be opened at all, or not be created, is fatal.
TEST(PaletteFile, RefusedAccessIsFatalOnlyWhenNoWayIsLeft) {
  struct Case {
    const char* name;
    fs::perms file_mode;  // of VELDV1.PAL, which holds the ramp; perms::unknown: no file
    fs::perms folder_mode;
    std::uint8_t number;  // 0: loads
    PaletteSet expected;
  };
  const fs::perms owner_rw = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms writable_folder = fs::perms::owner_all;
  const fs::perms read_only_folder = fs::perms::owner_read | fs::perms::owner_exec;
  const std::vector<Case> cases = {
      {"unreadable", fs::perms::none, writable_folder, ERR_PATH_FILE_ACCESS, filled_set(50)},
      {"write-only", fs::perms::owner_write, writable_folder, 0, PaletteSet{}},
      {"read-only", fs::perms::owner_read, writable_folder, 0, ramp_set()},
      {"in a read-only folder", owner_rw, read_only_folder, 0, ramp_set()},
      {"missing from a read-only folder", fs::perms::unknown, read_only_folder,
       ERR_PATH_FILE_ACCESS, filled_set(50)},
  };
  for (const Case& c : cases) {
    const fs::path dir = testing::fresh_dir("palette-modes");
    const fs::path file = dir / "VELDV1.PAL";
    if (c.file_mode != fs::perms::unknown) {
      testing::write_bytes(file, palette_bytes(ramp_set()));
      fs::permissions(file, c.file_mode);
    }
    testing::hand_to_unprivileged_user(dir);
    fs::permissions(dir, c.folder_mode);
    EXPECT_TRUE(testing::run_where_modes_bind([&] {
      PaletteSet set = filled_set(50);
      std::uint8_t number = 0;
      try {
        load_palette_file(file.string(), set);
      } catch (const RunTimeError& error) {
        number = error.number;
      }
      return number == c.number && set == c.expected && open_file_count() == 0;
    })) << c.name;
    EXPECT_EQ(fs::exists(file), c.file_mode != fs::perms::unknown) << c.name;
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
}

// Runs fades on a fresh virtual screen and keeps the registers of every composed frame. A step's
// values are written right after a retrace, so frame k shows what step k wrote (frame 0 shows
// the registers before the first step) and the last step's values are in the registers at the end.
class FadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_host(&host_);
    reset_program_state();
    host_.set_trace_stream(&trace_);
    host_.set_frame_listener(
        [this](std::int64_t, platform::Cycles, const platform::DisplaySource& s) {
          Registers r;
          std::copy(s.registers, s.registers + 256, r.begin());
          frames_.push_back(r);
        });
    open_screen(GRAPHICS_MODE);
  }

  // What step s wrote: the frame that followed it, or the registers after the last step.
  const Registers& after_step(std::size_t s) const {
    return s < frames_.size() ? frames_[s] : colour_registers().entries;
  }

  static std::array<std::uint8_t, 3> bytes_of(const RgbEntry& e) {
    return {static_cast<std::uint8_t>(e.r), static_cast<std::uint8_t>(e.g),
            static_cast<std::uint8_t>(e.b)};
  }

  // The key read at step s (s >= 2) is one pressed during the retrace wait of step s - 1.
  static platform::Cycles during_step(std::int64_t s) { return platform::blank_start_cycle(s - 2); }

  // True when the trace holds a fade event of `steps` steps, escaped or not.
  bool traced_fade(std::int64_t steps, bool escaped) const {
    for (const auto& e : testing::parse_trace(trace_.str())) {
      if (e.ev == "fade" && e.number("steps") == steps && e.fields.at("escaped") == escaped) {
        return true;
      }
    }
    return false;
  }

  platform::VirtualHost host_;
  std::ostringstream trace_;
  std::vector<Registers> frames_;
};

TEST_F(FadeTest, FadeInTruncatesEveryStepTowardZero) {
  PaletteSet target = ramp_set();
  target[5] = {63, 40, -63};
  fade_in(target, FADE_STEPS, FLAG_TRUE);
  ASSERT_EQ(frames_.size(), 300u);  // one retrace per step
  // A component of 63 stays 0 through step 4 and reaches 1 at step 5.
  for (std::size_t s = 1; s <= 4; ++s) EXPECT_EQ(after_step(s)[5][0], 0) << s;
  EXPECT_EQ(after_step(5)[5][0], 1);
  // -63 x 5 / 300 = -1.05 truncates to -1, and a register keeps the low 8 bits.
  EXPECT_EQ(after_step(5)[5][2], 255);
  for (std::size_t s = 1; s <= 300; ++s) {
    for (std::size_t i = 0; i < 256; ++i) {
      const auto t = bytes_of(target[i]);
      const std::array<std::int16_t, 3> c{target[i].r, target[i].g, target[i].b};
      for (std::size_t k = 0; k < 3; ++k) {
        const auto want = static_cast<std::uint8_t>(c[k] * static_cast<int>(s) / 300);
        ASSERT_EQ(after_step(s)[i][k], want) << "step " << s << " entry " << i;
      }
      if (s == 300) {
        EXPECT_EQ(after_step(s)[i], t);
      }
    }
  }
  EXPECT_TRUE(traced_fade(300, false));
  EXPECT_EQ(show_state().quit_requested, FLAG_FALSE);
}

TEST_F(FadeTest, CrossFadeBlendsFromSourceToTarget) {
  PaletteSet source = ramp_set();
  PaletteSet target = filled_set(63);
  source[3] = {40, 0, 63};
  target[3] = {0, 40, 63};
  cross_fade(source, target, FADE_STEPS, FLAG_TRUE);
  ASSERT_EQ(frames_.size(), 300u);
  EXPECT_EQ(after_step(1)[3], (std::array<std::uint8_t, 3>{39, 0, 63}));  // 40 x 299 / 300 = 39.87
  EXPECT_EQ(after_step(299)[3][0], 0);
  for (std::size_t s : {1u, 2u, 150u, 299u, 300u}) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::array<int, 3> from{source[i].r, source[i].g, source[i].b};
      const std::array<int, 3> to{target[i].r, target[i].g, target[i].b};
      const int n = 300, st = static_cast<int>(s);
      for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(after_step(s)[i][k], (from[k] * (n - st) + to[k] * st) / n) << s << " " << i;
      }
    }
  }
  EXPECT_EQ(colour_registers().entries[3], (std::array<std::uint8_t, 3>{0, 40, 63}));
}

TEST_F(FadeTest, EscapeMakesTheCurrentStepTheLast) {
  const PaletteSet target = ramp_set();
  host_.add_key(during_step(17), ESCAPE_CODE);
  fade_in(target, FADE_STEPS, FLAG_TRUE);
  ASSERT_EQ(frames_.size(), 17u);  // seventeen retraces, the last step writing the target
  EXPECT_EQ(after_step(16)[63][0], 63 * 16 / 300);
  for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(after_step(17)[i], bytes_of(target[i])) << i;
  EXPECT_EQ(show_state().quit_requested, FLAG_TRUE);
  EXPECT_TRUE(traced_fade(17, true));
}

TEST_F(FadeTest, KeysAreTakenAtEveryStepButOnlyAnAllowedEscapeEndsTheFade) {
  const PaletteSet source = filled_set(10);
  const PaletteSet target = filled_set(20);
  // An Escape with escape not allowed, and a letter, are each used up by one step.
  host_.add_key(during_step(2), ESCAPE_CODE);
  host_.add_key(during_step(3), 'x');
  host_.add_key(during_step(3), ESCAPE_CODE);
  cross_fade(source, target, 5, FLAG_FALSE);
  EXPECT_EQ(frames_.size(), 5u);
  EXPECT_EQ(show_state().quit_requested, FLAG_FALSE);
  // The second Escape waited behind the letter and was read, and ignored, at step 4.
  EXPECT_EQ(host_.read_key().status, platform::KeyRead::Status::none);
  EXPECT_EQ(colour_registers().entries[200], (std::array<std::uint8_t, 3>{20, 20, 20}));

  // Only exactly -1 allows Escape: 1 does not.
  host_.add_key(host_.now(), ESCAPE_CODE);
  fade_in(target, 4, 1);
  EXPECT_EQ(frames_.size(), 9u);
  EXPECT_EQ(show_state().quit_requested, FLAG_FALSE);
}

TEST_F(FadeTest, NoStepsWritesNothingAndReadsNoKey) {
  for (std::int16_t steps : {std::int16_t{0}, std::int16_t{-5}}) {
    port_out(COLOUR_INDEX_PORT, 7);
    port_out(COLOUR_DATA_PORT, 1);  // a triple begun stays begun
    const auto before = colour_registers().entries;
    host_.add_key(host_.now(), ESCAPE_CODE);
    cross_fade(filled_set(1), filled_set(2), steps, FLAG_TRUE);
    EXPECT_EQ(colour_registers().entries, before);
    EXPECT_EQ(colour_registers().component, 1);
    EXPECT_EQ(frames_.size(), 0u);
    EXPECT_EQ(host_.read_key().length, 1);  // still waiting in the buffer
    EXPECT_EQ(show_state().quit_requested, FLAG_FALSE);
  }
  EXPECT_TRUE(traced_fade(0, false));
}

TEST_F(FadeTest, SetColourWritesOneRegisterThroughThePorts) {
  set_colour(200, 63, 256 + 5, -1);  // each port write keeps the low 8 bits
  EXPECT_EQ(colour_registers().entries[200], (std::array<std::uint8_t, 3>{63, 5, 255}));
  EXPECT_EQ(colour_registers().write_index, 201);
  EXPECT_EQ(colour_registers().entries[201], default_palette()[201]);
}

}  // namespace
}  // namespace veldorin
