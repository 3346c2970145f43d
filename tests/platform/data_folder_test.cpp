#include "platform/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override { root_ = make_scratch_dir("veldorin-data-folder"); }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// The current folder is the data folder when it holds any of the files, under any case of the
// name; only a folder that holds none of them gives way to the installed one, when there is one.
TEST_F(DataFolder, TheCurrentFolderGivesWayOnlyWhenItHoldsNoneOfTheFiles) {
  struct Case {
    std::vector<std::string> files;
    bool installed;
    bool expect_installed;
  };
  const std::vector<Case> cases = {
      {{}, true, true},
      {{"notes.txt"}, true, true},
      {{}, false, false},
      {{"VELDV3.PAL"}, true, false},
      {{"veld1.gfx"}, true, false},
      {{"Veld2.Gfx", "other"}, true, false},
  };
  const fs::path installed = root_ / "usr" / "share" / "veldorin";
  touch(installed / "VELD1.GFX");
  int n = 0;
  for (const Case& c : cases) {
    const fs::path current = root_ / ("current" + std::to_string(n++));
    fs::create_directory(current);
    for (const auto& name : c.files) touch(current / name);
    const auto choice = platform::choose_data_folder(
        current, c.installed ? std::optional(installed) : std::nullopt);
    EXPECT_EQ(choice.installed, c.expect_installed) << current;
    EXPECT_EQ(choice.folder, c.expect_installed ? installed : current) << current;
  }
}

TEST_F(DataFolder, TheInstalledFolderIsShareVeldorinBesideTheProgramsFolderWhenItHoldsTheFiles) {
  const fs::path program = root_ / "prefix" / "bin" / "veldorin";
  touch(program);
  EXPECT_EQ(platform::installed_data_folder(program), std::nullopt);  // no folder
  fs::create_directories(root_ / "prefix" / "share" / "veldorin");
  touch(root_ / "prefix" / "share" / "veldorin" / "veld1.gfx");
  EXPECT_EQ(platform::installed_data_folder(program), std::nullopt);  // none of the files
  touch(root_ / "prefix" / "share" / "veldorin" / "VELD1.GFX");
  EXPECT_EQ(platform::installed_data_folder(program), root_ / "prefix" / "share" / "veldorin");
  EXPECT_EQ(platform::installed_data_folder(fs::path()), std::nullopt);
}

TEST_F(DataFolder, TheNamesThatDifferOnlyInCaseAreFoundInOrder) {
  EXPECT_EQ(platform::names_in_other_case(root_, "VELD1.GFX"), std::vector<std::string>{});
  touch(root_ / "VELD1.GFX");  // the name itself is no other case of it
  touch(root_ / "veld1.gfx");
  touch(root_ / "Veld1.Gfx");
  touch(root_ / "veld1.gfx.old");
  EXPECT_EQ(platform::names_in_other_case(root_, "VELD1.GFX"),
            (std::vector<std::string>{"Veld1.Gfx", "veld1.gfx"}));
  EXPECT_EQ(platform::names_in_other_case(root_ / "none", "VELD1.GFX"), std::vector<std::string>{});
}

}  // namespace
}  // namespace veldorin::testing
