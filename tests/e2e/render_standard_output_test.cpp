// The show's standard output from the render tool holds only its fatal report: a report that
// cannot be written there (a full disk, no standard output at all) is said on standard error, and
// the status stays the show's. A show that writes nothing there has nothing to lose.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/render_run.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

// Runs the render tool in `dir` with standard output /dev/full or closed; its status and
// standard error.
RenderRun run_without_standard_output(const fs::path& dir, bool closed) {
  const fs::path err = dir / "err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDONLY);
    const int full = ::open("/dev/full", O_WRONLY);
    if (errors < 0 || null < 0 || full < 0) ::_exit(127);
    ::dup2(errors, STDERR_FILENO);
    ::dup2(null, STDIN_FILENO);
    if (closed) {
      ::close(STDOUT_FILENO);
    } else {
      ::dup2(full, STDOUT_FILENO);
    }
    std::vector<std::string> args =
        program_command(VELDORIN_RENDER_PATH, {"--dir", dir.string(), "--until", "1"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  RenderRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = read_file(err);
  fs::remove(err);
  return run;
}

TEST(RenderStandardOutput, ALostReportIsSaidAndTheStatusStaysTheShows) {
  const auto dir = fresh_dir("lost-report");
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "full");
    const RenderRun run = run_without_standard_output(dir, closed);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "veldorin-render: VELD1.GFX: no such file in " + dir.string() +
                           "; give --dir DIR, the folder of the show's data files\n"
                           "veldorin-render: cannot write the show's standard output: " +
                           (closed ? "it is closed" : "No space left on device") + "\n");
  }
  // A show that reports nothing loses nothing.
  write_minimal_data(dir);
  const RenderRun quiet = run_without_standard_output(dir, false);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace veldorin::testing
