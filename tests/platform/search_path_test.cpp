#include "platform/search_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace veldorin::testing {
namespace {

// Empty entries (a leading, trailing or doubled colon) and relative ones name the current folder
// or one below it; only absolute folders are searched.
TEST(SearchPath, KeepsOnlyAbsoluteEntriesInOrderOnce) {
  struct Case {
    std::string path;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
      {"/usr/bin:/bin:", {"/usr/bin", "/bin"}},
      {":/usr/bin", {"/usr/bin"}},
      {"/usr/bin::/bin", {"/usr/bin", "/bin"}},
      {".:/usr/bin:bin:./tools:../x", {"/usr/bin"}},
      {"/usr/bin:/bin:/usr/bin", {"/usr/bin", "/bin"}},
      {"/opt/my tools:/usr/bin", {"/opt/my tools", "/usr/bin"}},
      {"", {}},
      {":", {}},
      {".", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::absolute_path_entries(c.path), c.kept) << '"' << c.path << '"';
  }
}

class ProcessPath : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* path = std::getenv("PATH")) saved_ = path;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("PATH", saved_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  static std::string path() {
    const char* value = std::getenv("PATH");
    return value != nullptr ? value : "(unset)";
  }
  std::optional<std::string> saved_;
};

TEST_F(ProcessPath, LosesItsRelativeEntriesAndNeverEndsUpSearchingTheCurrentFolder) {
  ::setenv("PATH", "/usr/bin:/bin:", 1);
  platform::keep_absolute_path_entries();
  EXPECT_EQ(path(), "/usr/bin:/bin");

  ::setenv("PATH", "/usr/bin", 1);
  platform::keep_absolute_path_entries();
  EXPECT_EQ(path(), "/usr/bin");

  // Nothing absolute left, or nothing at all: an empty PATH would search the current folder, so
  // it becomes the system's default, all of whose folders are absolute.
  for (const char* given : std::vector<const char*>{"", ".:bin", nullptr}) {
    if (given != nullptr) {
      ::setenv("PATH", given, 1);
    } else {
      ::unsetenv("PATH");
    }
    platform::keep_absolute_path_entries();
    const std::string now = path();
    EXPECT_NE(now, "(unset)") << (given ? given : "unset");
    EXPECT_FALSE(platform::absolute_path_entries(now).empty()) << now;
    EXPECT_EQ(platform::absolute_path_entries(now).size(),
              static_cast<std::size_t>(std::count(now.begin(), now.end(), ':') + 1))
        << now;
  }
}

}  // namespace
}  // namespace veldorin::testing
