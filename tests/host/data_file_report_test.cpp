#include "host/data_file_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "host/errors.h"
#include "support/scratch_dir.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

TEST(DataFileReport, AFileThatFailedIsToldWithTheFolderAndANameThatDiffersOnlyInCase) {
  const fs::path root = make_scratch_dir("veldorin-data-report");
  const std::string hint = "run the show in the folder of its data files, or give --data DIR";
  EXPECT_EQ(data_file_fault_line("veldorin", ERR_FILE_NOT_FOUND, "VELD1.GFX", root, hint),
            "veldorin: VELD1.GFX: no such file in " + root.string() + "; " + hint);
  touch(root / "veld1.gfx");
  EXPECT_EQ(data_file_fault_line("veldorin", ERR_FILE_NOT_FOUND, "VELD1.GFX", root, hint),
            "veldorin: VELD1.GFX: no such file in " + root.string() +
                ", which holds veld1.gfx (the show asks for the name as VELD1.GFX); " + hint);
  // A name that only differs in case is no answer to a file that is there but refused.
  fs::create_directory(root / "VELD2.GFX");
  touch(root / "veld2.gfx");
  EXPECT_EQ(data_file_fault_line("x", ERR_PATH_FILE_ACCESS, "VELD2.GFX", root, "h"),
            "x: VELD2.GFX: a folder, not a file in " + root.string() + "; h");
}

// The reports share their numbers among several causes; the line gives the true one from what the
// loader saw: the system's error of the open or read, what was being placed, a folder gone.
TEST(DataFileReport, TheLineGivesTheTrueReasonBehindTheReportsNumber) {
  const fs::path root = make_scratch_dir("veldorin-data-report");
  touch(root / "VELD1.GFX");
  struct Case {
    std::uint8_t number;
    const char* placing;
    int system_error;
    std::string reason;
  };
  const Case cases[] = {
      {ERR_FILE_NOT_FOUND, "", ELOOP, "a loop of links"},
      {ERR_FILE_NOT_FOUND, "", EMFILE, "cannot be opened: Too many open files"},
      {ERR_BAD_FILE_MODE, "", EIO, "cannot be read: Input/output error"},
      {ERR_BAD_FILE_MODE, "", 0, "shorter than its header says"},
      {ERR_ILLEGAL_FUNCTION_CALL, "strip 7 of 160", 0,
       "holds strip 7 of 160 that does not fit its place on the screen"},
      {ERR_ILLEGAL_FUNCTION_CALL, "", 0, "holds more than the show has room for"},
  };
  for (const Case& c : cases) {
    DataFileFault fault;
    fault.number = c.number;
    fault.name = "VELD1.GFX";
    fault.placing = c.placing;
    fault.system_error = c.system_error;
    EXPECT_EQ(data_file_fault_line("x", fault, root, "h"),
              "x: VELD1.GFX: " + c.reason + " in " + root.string() + "; h");
  }
  // The folder removed while the show ran: it is named, not "." nor a file missing in it.
  const fs::path gone = root / "gone";
  fs::create_directory(gone);
  fs::remove(gone);
  EXPECT_EQ(data_file_fault_line("x", ERR_FILE_NOT_FOUND, "VELD2.GFX", gone, "h"),
            "x: VELD2.GFX: the folder " + gone.string() + " is gone; h");
}

}  // namespace
}  // namespace veldorin::testing
