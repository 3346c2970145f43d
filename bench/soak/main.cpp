// veldorin-soak-bench: the show looped in one process on the virtual host at full speed, with the
// process's memory, open files and threads sampled after each run. A show that keeps something
// from one run to the next (an array made again without the old one freed, a file left open) shows
// as a figure that grows from run to run. Run in the folder of the data files:
//
//   veldorin-soak-bench [RUNS]      (default 10)
//
// Prints one key=value line per run and a verdict; exits 1 when a figure grew after the second
// run. What the first run alone adds (the allocator's pools, buffers made once on first use) is a
// warm-up, told as such, not growth: a show that keeps something grows at every run.
#include <dirent.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/option_reader.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"

namespace {

using namespace veldorin;

// The sound's timeline is not kept: a recording grows with what it records, which is its job,
// not a leak of the show's.
class SpeakerThatKeepsNothing final : public platform::AudioSink {
 public:
  void generator_change(platform::Cycles, std::uint16_t) override { ++changes; }
  std::int64_t changes = 0;
};

class SoakHost final : public platform::VirtualHost {
 public:
  platform::AudioSink& audio() override { return speaker_; }
  const SpeakerThatKeepsNothing& speaker() const { return speaker_; }

 private:
  SpeakerThatKeepsNothing speaker_;
};

struct Sample {
  std::int64_t rss_kb = 0;
  std::int64_t hwm_kb = 0;
  std::int64_t heap_bytes = 0;  // in use by the allocator, its own mappings included
  std::int64_t fds = 0;
  std::int64_t threads = 0;
};

std::int64_t status_kb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::atoll(line.c_str() + key.size() + 1);
  }
  return -1;
}

// Entries of a /proc folder, less . and .. (and the folder's own descriptor, for fd).
std::int64_t entries(const char* path, int own) {
  DIR* dir = ::opendir(path);
  if (dir == nullptr) return -1;
  std::int64_t n = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') ++n;
  }
  ::closedir(dir);
  return n - own;
}

Sample sample() {
  Sample s;
  s.rss_kb = status_kb("VmRSS");
  s.hwm_kb = status_kb("VmHWM");
  const struct mallinfo2 m = ::mallinfo2();
  s.heap_bytes = static_cast<std::int64_t>(m.uordblks + m.hblkhd);
  s.fds = entries("/proc/self/fd", 1);
  s.threads = entries("/proc/self/task", 0);
  return s;
}

// What a page or two of the allocator's own bookkeeping may move by without anything kept.
constexpr std::int64_t RSS_TOLERANCE_KB = 64;

// Two runs at least, for a growth to be seen; at most as many as the render tool's --loop takes
// (the time limit, an hour of cycles a run, stays far inside the clock's numbers).
constexpr std::int64_t MOST_RUNS = 100000;

int usage(const std::string& error) {
  std::fprintf(stderr, "veldorin-soak-bench: %s\n", error.c_str());
  std::fprintf(stderr, "usage: veldorin-soak-bench [RUNS]   (RUNS at least 2, default 10)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  std::string error;
  if (!platform::read_options<std::vector<std::string>>({}, argc, argv, words, error, &words)) {
    return usage(error);
  }
  if (words.size() > 1)
    return usage("one count of runs at most, not " + platform::in_quotes(words[1]));
  std::int64_t runs = 10;
  if (!words.empty()) {
    const auto given = platform::whole_number(words[0], 2, MOST_RUNS);
    if (!given) {
      return usage("bad count " + platform::in_quotes(words[0]) +
                   " of runs (want a whole number from 2 to " + std::to_string(MOST_RUNS) + ")");
    }
    runs = *given;
  }
  // Standard output's buffer is made by its first line, before anything is sampled.
  std::printf("soak: the show %lld times in one process on the virtual host\n",
              static_cast<long long>(runs));
  // Growth is counted from the second run on, the first being the warm-up (from the first when
  // only two run).
  const std::int64_t baseline_run = runs >= 3 ? 2 : 1;
  SoakHost host;
  host.set_time_limit(runs * 3600 * platform::GENERATOR_CLOCK_HZ);
  Sample warm_up_from;
  Sample first;
  Sample most;
  std::int64_t completed = 0;
  auto last = std::chrono::steady_clock::now();
  const int status = run_program_loop(host, runs, [&](std::int64_t run) {
    const auto now = std::chrono::steady_clock::now();
    const Sample s = sample();
    const double wall_ms = std::chrono::duration<double, std::milli>(now - last).count();
    last = now;
    std::printf(
        "run=%lld show_s=%.3f wall_ms=%.1f rss_kb=%lld hwm_kb=%lld heap_bytes=%lld fds=%lld "
        "threads=%lld\n",
        static_cast<long long>(run),
        static_cast<double>(host.now()) / static_cast<double>(platform::GENERATOR_CLOCK_HZ),
        wall_ms, static_cast<long long>(s.rss_kb), static_cast<long long>(s.hwm_kb),
        static_cast<long long>(s.heap_bytes), static_cast<long long>(s.fds),
        static_cast<long long>(s.threads));
    if (run == 1) warm_up_from = s;
    completed = run;
    if (run < baseline_run) return;
    if (run == baseline_run) {
      first = s;
      most = s;
    }
    most.rss_kb = std::max(most.rss_kb, s.rss_kb);
    most.heap_bytes = std::max(most.heap_bytes, s.heap_bytes);
    most.fds = std::max(most.fds, s.fds);
    most.threads = std::max(most.threads, s.threads);
  });
  const std::int64_t rss_growth = most.rss_kb - first.rss_kb;
  const std::int64_t heap_growth = most.heap_bytes - first.heap_bytes;
  const std::int64_t fd_growth = most.fds - first.fds;
  const std::int64_t thread_growth = most.threads - first.threads;
  std::printf(
      "runs=%lld status=%d speaker_changes=%lld warm_up_rss_kb=%lld warm_up_heap_bytes=%lld "
      "rss_growth_kb=%lld heap_growth_bytes=%lld fd_growth=%lld thread_growth=%lld\n",
      static_cast<long long>(completed), status, static_cast<long long>(host.speaker().changes),
      static_cast<long long>(first.rss_kb - warm_up_from.rss_kb),
      static_cast<long long>(first.heap_bytes - warm_up_from.heap_bytes),
      static_cast<long long>(rss_growth), static_cast<long long>(heap_growth),
      static_cast<long long>(fd_growth), static_cast<long long>(thread_growth));
  const bool steady = completed == runs && rss_growth <= RSS_TOLERANCE_KB && heap_growth <= 0 &&
                      fd_growth <= 0 && thread_growth <= 0;
  std::printf("verdict=%s\n", steady ? "steady" : "GROWS");
  return steady ? 0 : 1;
}
