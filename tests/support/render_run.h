// Runs veldorin-render as a separate process and reads back what it wrote: for end-to-end tests.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host.h"
#include "support/program_command.h"
#include "support/scratch_dir.h"
#include "support/trace_reader.h"
#include "support/unprivileged.h"

namespace veldorin::testing {

struct RenderRun {
  int status = -1;
  std::string out;  // the show's standard output
  std::string err;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the render tool with `args`; standard input is /dev/null. With `where_modes_bind`, a run
// by root runs as the unprivileged user, so that file modes bind the show as they bind a user.
inline RenderRun run_render(const std::vector<std::string>& args, bool where_modes_bind = false) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("veldorin-run-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(reinterpret_cast<std::uintptr_t>(&args)));
  fs::create_directories(dir);
  const fs::path out = dir / "stdout", err = dir / "stderr";
  RenderRun result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* in = std::freopen("/dev/null", "r", stdin);
    std::FILE* o = std::freopen(out.c_str(), "w", stdout);
    std::FILE* e = std::freopen(err.c_str(), "w", stderr);
    if (in == nullptr || o == nullptr || e == nullptr) ::_exit(127);
    std::vector<char*> argv;
    std::vector<std::string> command = program_command(VELDORIN_RENDER_PATH, args);
    for (auto& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (where_modes_bind && running_as_root()) {
      // Opened while the folders on the way may still be entered: the build folder need not be
      // open to others (an emulator, though, opens the program itself after root is given up).
      const int program = ::open(argv[0], O_RDONLY | O_CLOEXEC);
      if (program < 0 || !give_root_up()) ::_exit(126);
      ::fexecve(program, argv.data(), environ);
      ::_exit(127);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.out = read_file(out);
  result.err = read_file(err);
  fs::remove_all(dir);
  return result;
}

// A show time for the render tool's T=... options, exact to the microsecond.
inline std::string seconds_text(platform::Cycles at) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f",
                static_cast<double>(at) / static_cast<double>(platform::GENERATOR_CLOCK_HZ));
  return text;
}

// A fresh empty folder under the system's temporary folder, gone when the test process ends.
inline std::filesystem::path fresh_dir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("veldorin-test-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  scratch_dirs().add(dir);
  return dir;
}

}  // namespace veldorin::testing
