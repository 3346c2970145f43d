/*
 * Sums the processor time of the process's live threads in one pass over /proc/self/task.
 * thread_cpu_by_group() takes the name and two tick counts from a thread's stat line, and
 * group_of() chooses its group from the id and name. Threads that have ended are no longer listed,
 * so two calls may cover different threads.
 */
#include "bench/live/thread_cpu.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace veldorin::bench {
namespace {

std::string group_of(long tid, const std::string& name) {
  // Tested before the process id, so a main thread that makes the call itself counts as the show.
  if (tid == static_cast<long>(syscall(SYS_gettid))) return "show";
  if (tid == static_cast<long>(getpid())) return "window system";
  if (name.rfind("SDLAudio", 0) == 0) return "sound output";
  if (name.rfind("llvmpipe", 0) == 0 || name.rfind("softpipe", 0) == 0) return "GL rasteriser";
  return "other";
}

}  // namespace

std::vector<ThreadGroupCpu> thread_cpu_by_group() {
  std::vector<ThreadGroupCpu> groups;
  const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The name stands in parentheses and may hold spaces; the counts follow the last one.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string name = line.substr(open + 1, close - open - 1);
    // Skips the parenthesis and the space after it, so the first field read is the state letter.
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // After the name: state, then fields 4..13, then utime and stime (fields 14 and 15).
    for (int i = 3; i <= 13 && rest >> field; ++i) {
    }
    long long user = 0, system = 0;
    if (!(rest >> user >> system)) continue;
    const std::string group = group_of(std::stol(task.path().filename().string()), name);
    ThreadGroupCpu* g = nullptr;
    for (auto& existing : groups) {
      if (existing.group == group) g = &existing;
    }
    if (g == nullptr) g = &groups.emplace_back(ThreadGroupCpu{group});
    ++g->threads;
    // At 100 ticks per second, 150 user and 50 system ticks add 2 s.
    g->seconds += static_cast<double>(user + system) / ticks_per_second;
  }
  return groups;
}

}  // namespace veldorin::bench
