// The rooms of src/ call only downward: what each folder may not include, read from the sources
// themselves, so that an include that points up fails here before it grows into a dependency.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/render_run.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

// A folder of src/ and the folders above it that none of its files may include.
struct Rule {
  std::string folder;
  std::vector<std::string> forbidden;
};

const std::vector<Rule> RULES = {
    {"host/", {"show/", "sound/"}},
    {"display/", {"show/"}},
    {"sound/", {"show/"}},
    {"platform/", {"host/", "show/"}},
};

// An arrow that still points up, an include of one file, kept on purpose until it moves.
struct Exception {
  std::string file;
  std::string include;
  std::string reason;
};

// None is left: every room calls only downward. An arrow that must stay for a while is named here
// with its reason, and the test below sees that it still exists.
const std::vector<Exception> EXCEPTIONS = {};

struct UpwardInclude {
  std::string file;  // relative to src/
  std::string include;
  friend bool operator==(const UpwardInclude&, const UpwardInclude&) = default;
};

std::ostream& operator<<(std::ostream& os, const UpwardInclude& u) {
  return os << u.file << " includes " << u.include;
}

bool starts_with(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// Every quoted include in the C++ files under `src` that breaks a rule, `exceptions` aside.
std::vector<UpwardInclude> upward_includes(const fs::path& src,
                                           const std::vector<Exception>& exceptions) {
  static const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<UpwardInclude> found;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string file = entry.path().lexically_relative(src).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, match, include_line)) continue;
      const std::string include = match[1];
      for (const Rule& rule : RULES) {
        if (!starts_with(file, rule.folder)) continue;
        const bool breaks =
            std::any_of(rule.forbidden.begin(), rule.forbidden.end(),
                        [&](const std::string& f) { return starts_with(include, f); });
        const bool excepted =
            std::any_of(exceptions.begin(), exceptions.end(),
                        [&](const Exception& e) { return e.file == file && e.include == include; });
        if (breaks && !excepted) found.push_back({file, include});
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const UpwardInclude& a, const UpwardInclude& b) {
    return a.file + a.include < b.file + b.include;
  });
  return found;
}

const fs::path SOURCE_SRC = fs::path(VELDORIN_SOURCE_DIR) / "src";

TEST(IncludeLayers, NoFileOfALowerRoomIncludesAHigherOne) {
  EXPECT_EQ(upward_includes(SOURCE_SRC, EXCEPTIONS), std::vector<UpwardInclude>{});
}

// An exception that no longer matches an include is a list that has stopped saying the truth:
// the arrow was turned, so the exception goes too.
TEST(IncludeLayers, EveryExceptionStillNamesAnInclude) {
  static const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
  for (const Exception& e : EXCEPTIONS) {
    std::ifstream in(SOURCE_SRC / e.file);
    ASSERT_TRUE(in) << e.file;
    bool named = false;
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (std::regex_search(line, match, include_line) && match[1] == e.include) named = true;
    }
    EXPECT_TRUE(named) << e.file << " no longer includes " << e.include << " (" << e.reason << ")";
  }
}

// The check itself: one planted arrow of each rule is found, an excepted include of the same file
// is not, and an include from a room below passes.
TEST(IncludeLayers, FindsAPlantedUpwardInclude) {
  const fs::path src = fresh_dir("include-layers");
  const auto plant = [&](const std::string& file, const std::string& text) {
    fs::create_directories((src / file).parent_path());
    std::ofstream(src / file) << text;
  };
  plant("host/keyboard.cpp", "#include \"host/keyboard.h\"\n  #  include \"show/show_driver.h\"\n");
  plant("display/screen.h",
        "#pragma once\n#include \"host/errors.h\"\n#include \"show/timing.h\"\n");
  plant("sound/tone_queue.cpp", "#include <show/not_quoted.h>\n#include \"show/scroll.h\"\n");
  plant("platform/sdl/live_host.cpp", "#include \"platform/host.h\"\n#include \"host/idle.h\"\n");
  plant("platform/data_folder.cpp", "#include \"host/errors.h\"\n#include \"host/random.h\"\n");
  plant("show/show_driver.cpp", "#include \"sound/tone_queue.h\"\n#include \"host/idle.h\"\n");
  const std::vector<Exception> excepted = {
      {"platform/data_folder.cpp", "host/errors.h", "planted"}};
  EXPECT_EQ(upward_includes(src, excepted), (std::vector<UpwardInclude>{
                                                {"display/screen.h", "show/timing.h"},
                                                {"host/keyboard.cpp", "show/show_driver.h"},
                                                {"platform/data_folder.cpp", "host/random.h"},
                                                {"platform/sdl/live_host.cpp", "host/idle.h"},
                                                {"sound/tone_queue.cpp", "show/scroll.h"},
                                            }));
}

}  // namespace
}  // namespace veldorin::testing
