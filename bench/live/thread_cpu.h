// The processor time of this process's threads, read from the system's per-thread accounts and
// grouped by what the threads do: the show, the window system's thread, the sound output, a
// software renderer's workers and the rest.
#pragma once

#include <string>
#include <vector>

namespace veldorin::bench {

struct ThreadGroupCpu {
  std::string group;
  int threads = 0;
  double seconds = 0;
};

// The calling thread counts as the show's.
std::vector<ThreadGroupCpu> thread_cpu_by_group();

}  // namespace veldorin::bench
