// Every way a data file can be bad, end to end: the render tool runs the show in a folder of small
// valid data files with one of them spoiled, and the show either ends with its one report line or
// runs on, always with status 0 and without creating or changing any file but the empty palette
// it makes in place of a missing one.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>

#include "support/fixtures.h"
#include "support/render_run.h"
#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> FULL_SHOW = {
    "show_first_picture", "fade_in",    "scroll_panorama",    "touch_up_band",
    "cross_fade",         "cross_fade", "draw_light_strings", "play_light_show",
    "run_finale",         "end_show"};

// The fatal report: a line of its own with the message, the module and the place of the failure.
// The place names the driver's step in hexadecimal and the operation within it: the palettes are
// read one after the other in step 5, the first picture is loaded and placed in step 9, and the
// strips are loaded and placed in the scroll, step 18.
std::string report(const std::string& message, const std::string& place) {
  return "\r\n" + message + " in module VELDORIN at address " + place + "\r\n";
}
const std::string FIRST_PICTURE_PLACE = "0009:0000";
const std::string STRIPS_PLACE = "0012:0000";
std::string palette_place(int n) {
  return "0005:000" + std::to_string(n);
}

// What can be seen of a folder's entry without running anything in it.
struct Entry {
  fs::file_type type;
  fs::perms mode;
  std::uintmax_t size;
  fs::file_time_type written;
  std::string contents;
  bool operator==(const Entry&) const = default;
};

// Every entry under `dir` by its path inside it, the folder itself as ".".
std::map<std::string, Entry> snapshot(const fs::path& dir) {
  std::map<std::string, Entry> entries;
  const auto take = [&](const fs::path& path, const std::string& name) {
    const fs::file_status st = fs::symlink_status(path);
    // A link is seen as the link itself: where it points, not the file there (if any).
    const bool link = st.type() == fs::file_type::symlink;
    Entry e{st.type(), st.permissions(), 0, link ? fs::file_time_type{} : fs::last_write_time(path),
            link ? fs::read_symlink(path).string() : ""};
    if (st.type() == fs::file_type::regular) {
      e.size = fs::file_size(path);
      e.contents = read_file(path);  // what the tests may read; an unreadable file's stays ""
    }
    entries[name] = e;
  };
  take(dir, ".");
  // Into folders only, never through a link (one may loop).
  std::vector<fs::path> folders = {dir};
  while (!folders.empty()) {
    const fs::path folder = folders.back();
    folders.pop_back();
    for (const auto& item : fs::directory_iterator(folder)) {
      take(item.path(), item.path().lexically_relative(dir).string());
      if (fs::symlink_status(item.path()).type() == fs::file_type::directory) {
        folders.push_back(item.path());
      }
    }
  }
  return entries;
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Ways to spoil a data file among the valid ones of write_minimal_data.
using Spoil = std::function<void(const fs::path& dir)>;

Spoil remove_file(const std::string& name) {
  return [name](const fs::path& dir) { fs::remove(dir / name); };
}
Spoil directory_instead(const std::string& name) {
  return [name](const fs::path& dir) {
    fs::remove(dir / name);
    fs::create_directory(dir / name);
  };
}
// Reading it would wait for a writer that never comes.
Spoil named_pipe_instead(const std::string& name) {
  return [name](const fs::path& dir) {
    fs::remove(dir / name);
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0644), 0);
  };
}
Spoil link_loop(const std::string& name) {
  return [name](const fs::path& dir) {
    fs::remove(dir / name);
    fs::create_symlink(name, dir / name);
  };
}
Spoil unreadable(const std::string& name) {
  return [name](const fs::path& dir) { fs::permissions(dir / name, fs::perms::none); };
}
Spoil cut_to(const std::string& name, std::uintmax_t bytes) {
  return [name, bytes](const fs::path& dir) { fs::resize_file(dir / name, bytes); };
}
Spoil replace(const std::string& name, std::vector<std::uint8_t> bytes) {
  return [name, bytes](const fs::path& dir) { write_bytes(dir / name, bytes); };
}
// Rewrites the bytes at `offset` of the file, low byte first.
Spoil patch16(const std::string& name, std::size_t offset, unsigned value) {
  return [name, offset, value](const fs::path& dir) {
    std::string bytes = read_file(dir / name);
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
    write_bytes(dir / name, {bytes.begin(), bytes.end()});
  };
}

std::vector<std::uint8_t> strips_with_extra_bytes(std::size_t extra) {
  std::vector<std::uint8_t> strips;
  for (int k = 0; k < 160; ++k) {
    const auto s = image_block(2, 100, [](int, int) { return 9; });
    strips.insert(strips.end(), s.begin(), s.end());
  }
  strips.insert(strips.end(), extra, 9);
  return picture_file(strips);
}

std::vector<std::uint8_t> bright_palette() {
  struct Rgb {
    int r, g, b;
  };
  return palette_file([](int i) { return Rgb{64 + i, 300, 0xFFFF}; });
}

struct Fault {
  std::string name;
  Spoil spoil;
  std::string report;   // what the show writes on standard output: nothing, or its report
  bool modes = false;   // a fault of file modes: run where they bind
  std::string created;  // the file the show makes: a missing palette, created empty
  std::string file;     // the data file that failed to load, told on standard error, and why
  std::string why;
  friend void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }
};

// A fatal fault of `file`; `why` is empty when the file loaded and what it held failed later.
Fault fatal(const std::string& name, Spoil spoil, std::string report, std::string file,
            std::string why, bool modes = false) {
  return {name, std::move(spoil), std::move(report), modes, "", std::move(file), std::move(why)};
}
Fault runs_on(const std::string& name, Spoil spoil, bool modes = false, std::string created = "") {
  return {name, std::move(spoil), "", modes, std::move(created), "", ""};
}

std::vector<Fault> faults() {
  const std::string access = "Path/File access error", bad_mode = "Bad file mode",
                    illegal = "Illegal function call";
  std::vector<Fault> all;
  struct Picture {
    std::string file, tag, place;
    Spoil too_long;        // data longer than the array it is loaded into
    Spoil off_the_screen;  // a block that does not fit where it is placed
    std::string off_the_screen_why;
  };
  const std::vector<Picture> pictures = {
      // 32002 bytes of room: a full 320 x 100 block is two bytes too long. A block one pixel
      // wider than the screen fits the array but not the screen.
      {"VELD1.GFX", "first", FIRST_PICTURE_PLACE,
       replace("VELD1.GFX", picture_file(image_block(320, 100, [](int, int) { return 5; }))),
       replace("VELD1.GFX", picture_file(image_block(321, 99, [](int, int) { return 5; }))),
       "holds a picture that does not fit its place on the screen"},
      // 32640 bytes of room. Strip 0 with a height of 151 rows would reach above the screen from
      // its bottom row 149.
      {"VELD2.GFX", "strips", STRIPS_PLACE, replace("VELD2.GFX", strips_with_extra_bytes(2)),
       patch16("VELD2.GFX", 7 + 2, 151),
       "holds strip 1 of 160 that does not fit its place on the screen"}};
  for (const Picture& p : pictures) {
    const std::string f = p.file, short_file = "shorter than its header says";
    all.push_back(fatal(p.tag + "_missing", remove_file(f), report("File not found", p.place), f,
                        "no such file"));
    all.push_back(fatal(p.tag + "_directory", directory_instead(f), report(access, p.place), f,
                        "a folder, not a file"));
    // Not found, as the report has it; the line says why.
    all.push_back(fatal(p.tag + "_link_loop", link_loop(f), report("File not found", p.place), f,
                        "a loop of links"));
    all.push_back(fatal(p.tag + "_named_pipe", named_pipe_instead(f), report(access, p.place), f,
                        "not a plain file"));
    all.push_back(fatal(p.tag + "_unreadable", unreadable(f), report(access, p.place), f,
                        "may not be read", true));
    all.push_back(fatal(p.tag + "_empty", cut_to(f, 0), report(bad_mode, p.place), f, short_file));
    all.push_back(
        fatal(p.tag + "_short_header", cut_to(f, 6), report(bad_mode, p.place), f, short_file));
    // The length field still gives the whole picture.
    all.push_back(fatal(p.tag + "_short_data", cut_to(f, 7 + 1000), report(bad_mode, p.place), f,
                        short_file));
    all.push_back(fatal(p.tag + "_too_long_for_array", p.too_long, report(illegal, p.place), f,
                        "holds more than the show has room for"));
    // The file loaded; placing what it holds failed, which is the file's fault all the same.
    all.push_back(fatal(p.tag + "_off_the_screen", p.off_the_screen, report(illegal, p.place), f,
                        p.off_the_screen_why));
  }
  for (int n = 1; n <= 3; ++n) {
    const std::string file = "VELDV" + std::to_string(n) + ".PAL";
    const std::string tag = "palette" + std::to_string(n);
    all.push_back(runs_on(tag + "_missing", remove_file(file), false, file));
    all.push_back(fatal(tag + "_directory", directory_instead(file),
                        report(access, palette_place(n)), file, "a folder, not a file"));
    all.push_back(fatal(tag + "_named_pipe", named_pipe_instead(file),
                        report(access, palette_place(n)), file, "not a plain file"));
    all.push_back(fatal(tag + "_unreadable", unreadable(file), report(access, palette_place(n)),
                        file, "may not be read", true));
    // Whatever a short file does not reach is black.
    all.push_back(runs_on(tag + "_short", cut_to(file, 100)));
    all.push_back(runs_on(tag + "_above_63", replace(file, bright_palette())));
  }
  const Spoil read_only_folder = [](const fs::path& dir) {
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  };
  all.push_back(runs_on("read_only_folder", read_only_folder, true));
  // The palette that is not there cannot be made: access to the folder is refused.
  all.push_back(fatal(
      "read_only_folder_palette_missing",
      [read_only_folder](const fs::path& dir) {
        fs::remove(dir / "VELDV2.PAL");
        read_only_folder(dir);
      },
      report(access, palette_place(2)), "VELDV2.PAL",
      "missing, and the folder may not be written to make it", true));
  return all;
}

class DataFileFault : public ::testing::TestWithParam<Fault> {
 protected:
  void SetUp() override {
    root_ = make_scratch_dir("veldorin-faults");
    fs::create_directory(data());
    fs::create_directory(root_ / "out");
    write_minimal_data(data());
  }
  void TearDown() override {
    fs::permissions(data(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }
  fs::path data() const { return root_ / "data"; }
  fs::path trace() const { return root_ / "out" / "t.jsonl"; }

  fs::path root_;
};

TEST_P(DataFileFault, EndsWithItsReportOrRunsOnAndChangesNoFile) {
  const Fault& f = GetParam();
  if (f.modes) hand_to_unprivileged_user(root_);
  f.spoil(data());
  const auto before = snapshot(data());

  const RenderRun run =
      run_render({"--dir", data().string(), "--trace", trace().string()}, f.modes);
  ASSERT_NE(run.status, 126) << "root could not be given up for a case about file modes";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, f.report);
  // One more line on standard error names the file that failed to load, the folder and why.
  const std::string told = f.why.empty()
                               ? ""
                               : "veldorin-render: " + f.file + ": " + f.why + " in " +
                                     fs::canonical(data()).string() +
                                     "; give --dir DIR, the folder of the show's data files\n";
  EXPECT_EQ(run.err, told);
  const auto events = read_trace(trace());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().ev, "exit");
  EXPECT_EQ(events.back().raw("status"), "0");
  // The report ends the show where it failed; a show that runs on runs every scene.
  if (f.report.empty()) {
    EXPECT_EQ(scene_names(events), FULL_SHOW);
  }

  auto after = snapshot(data());
  if (!f.created.empty()) {
    ASSERT_EQ(after.count(f.created), 1u) << "the missing palette was not created";
    const Entry made = after[f.created];
    EXPECT_EQ(made.type, fs::file_type::regular);
    EXPECT_EQ(made.size, 0u);
    EXPECT_EQ(made.mode, static_cast<fs::perms>(0666 & ~current_umask()));
    after.erase(f.created);
    // The folder's time changes with the new name in it.
    after["."].written = before.at(".").written;
  }
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Files, DataFileFault, ::testing::ValuesIn(faults()),
                         [](const auto& test) { return test.param.name; });

// A palette there only under another case of its name is missing to the show, which makes it
// empty as it makes any missing palette; the line says which name the folder holds.
TEST(DataFileFaults, APaletteUnderAnotherCaseIsToldWhenTheShowMakesIt) {
  const fs::path dir = fresh_dir("palette-case");
  write_minimal_data(dir);
  fs::rename(dir / "VELDV1.PAL", dir / "veldv1.pal");
  const RenderRun run = run_render({"--dir", dir.string(), "--until", "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "veldorin-render: VELDV1.PAL: no such file in " + fs::canonical(dir).string() +
                         ", which holds veldv1.pal (the show asks for the name as VELDV1.PAL); "
                         "the show made it, empty, and reads it as all black; give --dir DIR, "
                         "the folder of the show's data files\n");
  EXPECT_EQ(fs::file_size(dir / "VELDV1.PAL"), 0u);
  // Made once, it is there the next time: nothing more to say.
  EXPECT_EQ(run_render({"--dir", dir.string(), "--until", "1"}).err, "");
}

// A data name that is a FIFO is refused without being opened: a writer waiting for a reader is
// never let through (opening some devices has effects of the same kind).
TEST(DataFileFaults, ANameThatIsNoPlainFileIsNeverOpened) {
  const fs::path dir = fresh_dir("never-opened");
  write_minimal_data(dir);
  fs::remove(dir / "VELD1.GFX");
  ASSERT_EQ(::mkfifo((dir / "VELD1.GFX").c_str(), 0644), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    // Waits for a reader; ends with status 0 once one has opened the FIFO.
    const int fd = ::open((dir / "VELD1.GFX").c_str(), O_WRONLY);
    ::_exit(fd >= 0 ? 0 : 1);
  }
  const RenderRun run = run_render({"--dir", dir.string()});
  EXPECT_EQ(run.out, report("Path/File access error", FIRST_PICTURE_PLACE));
  int status = 0;
  EXPECT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the show opened the FIFO";
  // Let the writer go.
  const int reader = ::open((dir / "VELD1.GFX").c_str(), O_RDONLY | O_NONBLOCK);
  ::waitpid(writer, &status, 0);
  if (reader >= 0) ::close(reader);
}

// Components above 63 are no error: each colour register takes the low 8 bits of its component.
TEST(DataFileFaults, PaletteComponentsAbove63ReachTheRegistersAsTheirLowBits) {
  const fs::path dir = fresh_dir("bright-palette");
  write_minimal_data(dir);
  write_bytes(dir / "VELDV1.PAL", bright_palette());
  // Well inside the pause after the fade-in, which ends about 5.3 s into the show.
  const RenderRun run = run_render(
      {"--dir", dir.string(), "--until", "8", "--dump", "7=" + (dir / "faded").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const std::string dump = read_file(dir / "faded");
  ASSERT_EQ(dump.size(), 64000u + 768u);
  for (int i = 0; i < 256; ++i) {
    const auto at = static_cast<std::size_t>(64000 + 3 * i);
    const std::array<int, 3> got = {static_cast<std::uint8_t>(dump[at]),
                                    static_cast<std::uint8_t>(dump[at + 1]),
                                    static_cast<std::uint8_t>(dump[at + 2])};
    EXPECT_EQ(got, (std::array<int, 3>{(64 + i) & 0xFF, 300 & 0xFF, 0xFF})) << i;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace veldorin::testing
