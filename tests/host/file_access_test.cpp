#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/errors.h"
#include "host/file_access.h"
#include "support/scratch_dir.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

int open_error(OpenFile (*open)(const std::string&), const std::string& path) {
  try {
    open(path);
  } catch (const RunTimeError& e) {
    return e.number;
  }
  return 0;
}

// A named pipe where a data file should be has no end: reading it would hold the show forever,
// before its screen is even open, so it is refused as a file the show cannot read.
TEST(FileAccess, ANamedPipeIsRefusedRatherThanWaitedOn) {
  const fs::path dir = make_scratch_dir("veldorin-files");
  const std::string pipe = (dir / "VELD1.GFX").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  EXPECT_EQ(open_error(open_for_reading, pipe), ERR_PATH_FILE_ACCESS);
  EXPECT_EQ(open_error(open_or_create, pipe), ERR_PATH_FILE_ACCESS);
  EXPECT_EQ(open_file_count(), 0);
  EXPECT_TRUE(fs::is_fifo(pipe));  // left as it was

  // A plain file still opens both ways, and a missing one is still created.
  const std::string created = (dir / "VELDV1.PAL").string();
  EXPECT_EQ(open_error(open_or_create, created), 0);
  EXPECT_TRUE(fs::is_regular_file(created));
  EXPECT_EQ(open_error(open_for_reading, created), 0);
  EXPECT_EQ(open_file_count(), 0);
  fs::remove_all(dir);
}

// Only a file that is truly missing is created. A name left pointing nowhere would otherwise have
// the show create a file wherever the link points.
TEST(FileAccess, ALinkToNowhereIsNotFollowedToCreateAFile) {
  const fs::path dir = make_scratch_dir("veldorin-files");
  const fs::path target = dir / "elsewhere" / "planted";
  fs::create_directory(dir / "elsewhere");
  fs::create_symlink(target, dir / "VELDV1.PAL");

  EXPECT_EQ(open_error(open_or_create, (dir / "VELDV1.PAL").string()), ERR_PATH_FILE_ACCESS);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(open_file_count(), 0);

  // Through a link to a file that exists, the file opens as it would by its own name.
  std::ofstream(target).put('x');
  EXPECT_EQ(open_error(open_or_create, (dir / "VELDV1.PAL").string()), 0);
  EXPECT_EQ(fs::file_size(target), 1u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace veldorin::testing
