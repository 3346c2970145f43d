// The render tool without --dir: the folder it is started in is the show's, and a data file that
// fails is told on standard error beside the report, which stays as it is.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fixtures.h"
#include "support/render_run.h"
#include "support/scratch_dir.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

const std::string MISSING_FIRST_PICTURE =
    "\r\nFile not found in module VELDORIN at address 0009:0000\r\n";
const std::string HINT = "; give --dir DIR, the folder of the show's data files\n";

// Runs the render tool with `args` in `folder`, as a user who starts it there.
RenderRun run_render_in(const fs::path& folder, const std::vector<std::string>& args) {
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  RenderRun run = run_render(args);
  fs::current_path(before);
  return run;
}

TEST(DataFolderOfTheRenderTool, TheFolderItStartsInIsTheShowsAndAFailedFileIsToldBesideTheReport) {
  const fs::path root = fs::canonical(make_scratch_dir("veldorin-no-dir"));

  const fs::path data = root / "data";
  fs::create_directory(data);
  write_minimal_data(data);
  RenderRun run = run_render_in(data, {"--until", "3"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");

  // Copied from a medium that keeps no case, the first picture's name is in small letters.
  fs::rename(data / "VELD1.GFX", data / "veld1.gfx");
  run = run_render_in(data, {"--until", "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, MISSING_FIRST_PICTURE);
  EXPECT_EQ(run.err, "veldorin-render: VELD1.GFX: no such file in " + data.string() +
                         ", which holds veld1.gfx (the show asks for the name as VELD1.GFX)" +
                         HINT);

  // A folder without the files (and no installed folder beside the build's render tool).
  const fs::path empty = root / "empty";
  fs::create_directory(empty);
  run = run_render_in(empty, {"--until", "3"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, MISSING_FIRST_PICTURE);
  EXPECT_EQ(run.err, "veldorin-render: VELD1.GFX: no such file in " + empty.string() + HINT);
  fs::remove_all(root);
}

}  // namespace
}  // namespace veldorin::testing
