// Measures how fast the live host's window starts: the time from the exec of a program to the
// first frame its window presents, and the peak memory of a program that has opened its window
// and shown a few frames. Each run is a new process, started by this one: with --start RUNS it
// runs itself RUNS times as a child that opens the screen as the show does (the 320 x 200 mode,
// every colour black), waits until its first frame has been presented (frames reach the window the
// live output's delay after their moment) and three frames more, and ends; it prints the median,
// the fastest and the slowest.
//
// It needs a display; SDL_AUDIODRIVER=dummy (or disk) gives a sound device anywhere.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/live/live_records.h"
#include "display/screen.h"
#include "host/errors.h"
#include "platform/live_host.h"
#include "platform/option_reader.h"
#include "platform/output_delay.h"
#include "show/show_driver.h"
#include "show/timing.h"

namespace {

using namespace veldorin;

std::int64_t monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double ms_between(std::int64_t from_ns, std::int64_t to_ns) {
  return static_cast<double>(to_ns - from_ns) / 1e6;
}

// The child: from its exec (the moment its parent wrote into `exec_ns`) to its first frame.
int start_child(std::int64_t exec_ns) {
  const std::int64_t host_ns = monotonic_ns();
  std::string figures;
  bench::LiveRecords records;
  const int status = platform::run_on_live_host(
      [&](platform::Host& h) {
        reset_program_state();
        platform::set_host(&h);
        try {
          open_screen(GRAPHICS_MODE);
        } catch (const RunTimeError&) {
          return 1;
        }
        port_out(0x3C8, 0);
        for (int i = 0; i < 768; ++i) port_out(0x3C9, 0);
        // The first frame is presented the output's delay after its moment: wait that out.
        const std::int64_t delay_frames =
            platform::LIVE_OUTPUT_DELAY_CYCLES * platform::PIXEL_CLOCK_HZ /
                (platform::GENERATOR_CLOCK_HZ * platform::FRAME_PIXEL_CLOCKS) +
            1;
        for (std::int64_t i = 0; i < delay_frames + 3; ++i) wait_retrace();
        figures = records.figures();
        return 0;
      },
      [] { std::exit(1); }, {}, &records);
  const auto at = figures.find("the first frame was presented ");
  if (status != 0 || at == std::string::npos) {
    std::fprintf(stderr, "no frame was presented\n");
    return 1;
  }
  const double after_host_ms = std::strtod(figures.c_str() + at + 30, nullptr);
  std::printf("%.3f %.3f\n", ms_between(exec_ns, host_ns),
              ms_between(exec_ns, host_ns) + after_host_ms);
  return 0;
}

struct Run {
  double to_host_ms = 0;
  double to_frame_ms = 0;
  double peak_mb = 0;
};

bool run_child(const char* self, Run& run) {
  int out[2];
  if (pipe(out) != 0) return false;
  const std::int64_t exec_ns = monotonic_ns();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const std::string at = std::to_string(exec_ns);
    execl(self, self, "--start-child", at.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char line[128] = {};
  std::size_t got = 0;
  for (ssize_t n;
       got + 1 < sizeof line && (n = read(out[0], line + got, sizeof line - 1 - got)) > 0;) {
    got += static_cast<std::size_t>(n);
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return false;
  }
  run.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return std::sscanf(line, "%lf %lf", &run.to_host_ms, &run.to_frame_ms) == 2;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The command line: how many starts to measure, or, in a child this program started, the
// moment of its exec.
struct Command {
  std::int64_t runs = 0;
  std::optional<std::int64_t> child_exec_ns;
};

constexpr std::int64_t MOST_RUNS = 1000;

constexpr platform::Option<Command> OPTIONS[] = {
    {"--start", "RUNS", "start a window RUNS times and print the figures",
     [](Command& c, const std::string& v, std::string& error) {
       const auto runs = platform::whole_number(v, 1, MOST_RUNS);
       if (!runs) {
         error = platform::bad_number("count", v, "--start", 1, MOST_RUNS);
         return false;
       }
       c.runs = *runs;
       return true;
     }},
    {"--start-child", "NS", "(the child a run starts: its exec's monotonic time)",
     [](Command& c, const std::string& v, std::string& error) {
       c.child_exec_ns = platform::whole_number(v, 0, INT64_MAX / 10);
       if (c.child_exec_ns) return true;
       error = "bad time " + platform::in_quotes(v) + " for '--start-child' (want nanoseconds)";
       return false;
     }},
};

}  // namespace

int main(int argc, char** argv) {
  Command command;
  std::string error;
  if (!platform::read_options<Command>(OPTIONS, argc, argv, command, error)) {
    std::fprintf(stderr, "veldorin-window-bench: %s\n", error.c_str());
  }
  if (error.empty() && command.child_exec_ns) return start_child(*command.child_exec_ns);
  if (!error.empty() || command.runs == 0) {
    std::fprintf(stderr, "usage: veldorin-window-bench --start RUNS\n");
    return 2;
  }
  const int runs = static_cast<int>(command.runs);
  std::vector<double> to_host, to_frame, peak;
  for (int i = 0; i < runs; ++i) {
    Run run;
    if (!run_child("/proc/self/exe", run)) {
      std::fprintf(stderr, "run %d failed\n", i + 1);
      return 1;
    }
    to_host.push_back(run.to_host_ms);
    to_frame.push_back(run.to_frame_ms);
    peak.push_back(run.peak_mb);
  }
  const auto [fastest, slowest] = std::minmax_element(to_frame.begin(), to_frame.end());
  std::printf("start to the first presented frame: median %.1f ms (%.1f to %.1f) over %d runs\n",
              median(to_frame), *fastest, *slowest, runs);
  std::printf("start to the live host's start: median %.1f ms\n", median(to_host));
  std::printf("peak memory with the window open: median %.1f MB (most %.1f MB)\n", median(peak),
              *std::max_element(peak.begin(), peak.end()));
  return 0;
}
