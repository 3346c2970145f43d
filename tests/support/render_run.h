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
#include "support/scratch_dir.h"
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
    std::string path = VELDORIN_RENDER_PATH;
    argv.push_back(path.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (where_modes_bind && running_as_root()) {
      // Opened while the folders on the way may still be entered: the build folder need not be
      // open to others.
      const int program = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

// One trace line's fields, found by plain text search (the tracer writes flat JSON objects).
struct TraceEvent {
  std::string line;
  std::int64_t cycle = 0;
  std::string ev;
  // The value of a string field, or "" when absent.
  std::string text(const std::string& key) const {
    const std::string pattern = "\"" + key + "\":\"";
    const auto at = line.find(pattern);
    if (at == std::string::npos) return {};
    const auto start = at + pattern.size();
    return line.substr(start, line.find('"', start) - start);
  }
  // The value of a number or boolean field as text, or "" when absent.
  std::string raw(const std::string& key) const {
    const std::string pattern = "\"" + key + "\":";
    const auto at = line.find(pattern);
    if (at == std::string::npos) return {};
    const auto start = at + pattern.size();
    return line.substr(start, line.find_first_of(",}", start) - start);
  }
};

inline std::vector<TraceEvent> read_trace(const std::filesystem::path& path) {
  std::vector<TraceEvent> events;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    TraceEvent e;
    e.line = line;
    e.ev = e.text("ev");
    e.cycle = std::stoll(e.raw("cycle"));
    events.push_back(e);
  }
  return events;
}

// The names of the "scene" events, in order.
inline std::vector<std::string> scene_names(const std::vector<TraceEvent>& events) {
  std::vector<std::string> names;
  for (const auto& e : events) {
    if (e.ev == "scene") names.push_back(e.text("name"));
  }
  return names;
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
