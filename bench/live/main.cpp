// Measures the show's waits on the live host against what they should last: the pauses of
// delay_seconds, a loop of 0.02 s delays (one per clock tick), 300 retrace waits and a 300-step
// fade (300 frames). For each: the time taken, how late after its moment it returned, and the
// processor time the whole process used meanwhile. With --jingle it also plays the light show's
// 6800 three-step tones through the sound output, each fixed as the one before enters its last
// step, and reports what the output saw. With --show it runs the whole show instead (in the
// folder of its data files, with a window when there is a display) and reports the same figures
// and how often the tone ring ran dry while the show was still queuing; then it runs the same show
// on the virtual host from the same time of day and compares the two: the stretches whose lengths
// are fixed (the fade-in, the scroll, the light show, the whole show), the live trace against the
// virtual one event for event, the wall length of every stretch between two scene marks, and each
// fade as the window presented it, and, where the window presented at the display's refreshes,
// every refresh against the ideal schedule. `--show --trace FILE` keeps the live trace.
//
// Run it with no window (no display is needed); SDL_AUDIODRIVER=dummy gives a sound device
// anywhere.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/live/live_records.h"
#include "bench/live/refresh_figures.h"
#include "bench/live/scene_marks.h"
#include "bench/live/thread_cpu.h"
#include "bench/live/trace_compare.h"
#include "display/screen.h"
#include "host/errors.h"
#include "host/idle.h"
#include "platform/live_host.h"
#include "platform/option_reader.h"
#include "platform/virtual/virtual_host.h"
#include "show/palette_set.h"
#include "show/palettes.h"
#include "show/show_driver.h"
#include "show/timing.h"
#include "sound/tone_queue.h"

namespace {

using namespace veldorin;
using platform::Cycles;

// What the live host tells of the show it runs (its sleeps, its frames, its sound card's periods).
bench::LiveRecords records;

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ms(Cycles c) {
  return static_cast<double>(c) * 1000.0 / platform::GENERATOR_CLOCK_HZ;
}

struct Lateness {
  std::vector<double> ms_values;
  void add(Cycles late) { ms_values.push_back(ms(late)); }
  std::string summary() {
    if (ms_values.empty()) return "-";
    std::sort(ms_values.begin(), ms_values.end());
    const auto at = [&](double q) {
      return ms_values[static_cast<std::size_t>(q * static_cast<double>(ms_values.size() - 1))];
    };
    char line[160];
    std::snprintf(line, sizeof line, "late by median %.3f ms, 99%% %.3f ms, most %.3f ms", at(0.5),
                  at(0.99), ms_values.back());
    return line;
  }
};

// The wall clock, in seconds from an origin of its own. On the live host it is read as the trace
// reads it: the show's thread runs a little ahead of its moments, and a wait it ends early ends
// on the wall clock when its moment falls.
double wall_seconds() {
  const double live = records.wall_seconds();
  if (live >= 0) return live;
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs `body`, printing the time it took against `expected_seconds` and the processor share.
void measure(const char* what, double expected_seconds, Lateness& late,
             const std::function<void()>& body) {
  auto& h = platform::host();
  const double cpu0 = process_cpu_seconds();
  const Cycles c0 = h.now();
  const double t0 = wall_seconds();
  body();
  const double wall = wall_seconds() - t0;
  const double cpu = process_cpu_seconds() - cpu0;
  const double base = ms(h.now() - c0) / 1000.0;
  std::printf("%-34s %8.4f s (time base %8.4f s; should be %8.4f s)  cpu %5.2f%%  %s\n", what, wall,
              base, expected_seconds, 100.0 * cpu / wall, late.summary().c_str());
  std::fflush(stdout);
}

// When a tick-paced wait returns: how long after the tick that ended it.
Cycles since_tick(Cycles at) {
  return at % platform::TICK_CYCLES;
}

// Where the next wait_retrace ends, called at `at`.
Cycles retrace_end_after(Cycles at) {
  const Cycles edge = platform::next_retrace_edge_after(at);
  return platform::retrace_bit_at(at) ? edge : platform::next_retrace_edge_after(edge);
}

void play_jingle_timeline() {
  // 6800 tones of 3 steps, alternating two divisors as the melody and the sweep would; each
  // change is given to the output only when the tone before it is in its last step, as the
  // foreground wait gives the sequencer the next record.
  auto& h = platform::host();
  constexpr int TONES = 6800;
  constexpr Cycles TONE = 3 * platform::STEP_CYCLES;
  const Cycles first = (h.now() / platform::STEP_CYCLES + 8) * platform::STEP_CYCLES;
  Lateness late;
  measure("jingle timeline, 6800 tones",
          TONES * static_cast<double>(TONE) / platform::GENERATOR_CLOCK_HZ, late, [&] {
            for (int i = 0; i < TONES; ++i) {
              const Cycles at = first + i * TONE;
              const Cycles fix_at = at - platform::STEP_CYCLES;
              while (h.now() < fix_at) h.wait(0, fix_at);
              late.add(h.now() - fix_at);
              h.audio().generator_change(at, static_cast<std::uint16_t>(i % 2 ? 2280 : 1140));
            }
            const Cycles end = first + TONES * TONE;
            while (h.now() < end) h.wait(0, end);
            h.audio().generator_change(end, 0);
          });
  std::printf("jingle fixing %s\n", late.summary().c_str());
}

struct EndRequested {};

int measure_waits(platform::Host& h, bool jingle) {
  reset_program_state();
  platform::set_host(&h);
  std::printf("figures of the live host (wall clock; cpu is the whole process)\n");
  // With a display the window is open and presents every frame, as in the show.
  try {
    open_screen(GRAPHICS_MODE);
    std::printf("with the window open\n");
  } catch (const RunTimeError&) {
    std::printf("without a window\n");
  }

  for (int round = 0; round < 3; ++round) {
    Lateness late;
    measure("delay_seconds(4.0)", 4.0, late, [&] {
      delay_seconds(4.0f);
      late.add(since_tick(h.now()));
    });
  }
  {
    Lateness late;
    delay_seconds(0.02f);  // to a tick first, so that each call then lasts a whole tick
    measure("100 x delay_seconds(0.02)", 100 * 65536.0 / 1193180.0, late, [&] {
      for (int i = 0; i < 100; ++i) {
        delay_seconds(0.02f);
        late.add(since_tick(h.now()));
      }
    });
  }
  {
    Lateness late;
    wait_retrace();
    measure("300 x wait_retrace", 300 * 800.0 * 449 / 25175000.0, late, [&] {
      for (int i = 0; i < 300; ++i) {
        const Cycles end = retrace_end_after(h.now());
        wait_retrace();
        late.add(h.now() - end);
      }
    });
  }
  {
    Lateness late;
    PaletteSet target;
    wait_retrace();
    measure("fade_in over 300 steps", 300 * 800.0 * 449 / 25175000.0, late,
            [&] { fade_in(target, FADE_STEPS, 0); });
  }
  {
    // A fade whose every step changes every colour, so that every frame is drawn anew.
    Lateness late;
    PaletteSet target;
    for (auto& entry : target) entry = {63, 63, 63};
    for (int i = 0; i < SCREEN_PIXELS; ++i) frame_buffer().pixels[i] = static_cast<std::uint8_t>(i);
    wait_retrace();
    measure("fade_in to white over 300 steps", 300 * 800.0 * 449 / 25175000.0, late,
            [&] { fade_in(target, FADE_STEPS, 0); });
  }
  if (jingle) play_jingle_timeline();
  std::printf("%s", records.figures().c_str());
  return 0;
}

}  // namespace

// A stretch of the show between two of its marks, and the length it should have.
struct Stretch {
  const char* what;
  const char* from;
  const char* to;
};

constexpr Stretch STRETCHES[] = {
    {"fade-in (300 frames)", "fade_in", "fade end"},
    {"scroll (160 ticks)", "scroll_panorama", "touch_up_band"},
    {"light show (20400 steps)", "play_light_show", "light show end"},
    {"whole show", "start", "exit"},
};

struct Span {
  bool found = false;
  double virtual_seconds = 0, wall_seconds = 0;
  std::int64_t dry_runs = 0;
};

std::optional<std::size_t> find_mark(const std::vector<bench::SceneMark>& marks,
                                     const std::string& name, std::size_t from = 0) {
  for (std::size_t i = from; i < marks.size(); ++i) {
    if (marks[i].name == name) return i;
  }
  return std::nullopt;
}

Span span_of(const std::vector<bench::SceneMark>& marks, const Stretch& s) {
  const auto from = find_mark(marks, s.from);
  if (!from) return {};
  const auto to = find_mark(marks, s.to, *from);
  if (!to) return {};
  const auto& a = marks[*from];
  const auto& b = marks[*to];
  return {true, static_cast<double>(b.cycle - a.cycle) / platform::GENERATOR_CLOCK_HZ,
          b.wall_seconds - a.wall_seconds, b.dry_runs - a.dry_runs};
}

// What the live show left for the comparison with the virtual one, which runs after it from the
// same time of day.
struct LiveRun {
  std::vector<bench::SceneMark> marks;
  std::vector<bench::SceneMark> dry_moments;
  std::vector<platform::PresentedFrame> presented;
  std::int64_t start_hundredths = -1;
  double wall = 0;
  std::int64_t dry_runs = 0;
  std::string host_figures;
  std::vector<bench::ThreadGroupCpu> cpu;  // each group's time over the show alone
};

// A figure's key from its label: "light show (20400 steps)" -> "light_show".
std::string figure_key(std::string label) {
  label = label.substr(0, label.find(" ("));
  for (char& c : label) {
    c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
  }
  return label;
}

// The whole number just before `what` in `text` ("... 12 samples dropped"), or "-".
std::string number_before(const std::string& text, const std::string& what) {
  const auto at = text.find(what);
  if (at == std::string::npos) return "-";
  auto from = at;
  while (from > 0 && std::isdigit(static_cast<unsigned char>(text[from - 1]))) --from;
  return from == at ? "-" : text.substr(from, at - from);
}
LiveRun live_run;

int whole_show(platform::Host& h) {
  bench::SceneRecorder recorder(h, records.readings());
  const double cpu0 = process_cpu_seconds();
  // What the threads used before the show (starting the window system) is not the show's.
  const auto before = bench::thread_cpu_by_group();
  const int status = run_program(recorder);
  const double wall = recorder.marks().empty() ? 0 : recorder.marks().back().wall_seconds;
  std::printf(
      "the show: %.2f s, status %d, cpu %.2f%% of one core; the tone ring ran dry %lld times\n",
      wall, status, 100.0 * (process_cpu_seconds() - cpu0) / wall,
      static_cast<long long>(dry_runs()));
  for (auto g : bench::thread_cpu_by_group()) {
    for (const auto& b : before) {
      if (b.group == g.group) g.seconds -= b.seconds;
    }
    std::printf("cpu of the %s (%d thread%s): %.2f s, %.2f%% of one core\n", g.group.c_str(),
                g.threads, g.threads == 1 ? "" : "s", g.seconds, 100.0 * g.seconds / wall);
    live_run.cpu.push_back(g);
  }
  live_run.host_figures = records.figures();
  std::printf("%s", live_run.host_figures.c_str());
  live_run.marks = recorder.marks();
  live_run.dry_moments = recorder.dry_moments();
  live_run.presented = records.presented();
  live_run.start_hundredths = records.start_hundredths();
  live_run.wall = wall;
  live_run.dry_runs = dry_runs();
  return status;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The live show's stretches and marks against the virtual show's, and its trace event for event.
int compare_with_virtual(const std::string& live_trace, bench::Figures& figures) {
  platform::VirtualHost virtual_host;
  if (live_run.start_hundredths >= 0) virtual_host.set_start_time(live_run.start_hundredths);
  std::ostringstream virtual_trace;
  virtual_host.set_trace_stream(&virtual_trace);
  // The frames whose picture differs from the one before: the ones a window is handed.
  std::vector<std::int64_t> changed;
  std::vector<std::uint8_t> last_picture;
  virtual_host.set_frame_listener(
      [&](std::int64_t frame, Cycles, const platform::DisplaySource& source) {
        std::vector<std::uint8_t> picture(source.pixels, source.pixels + platform::SCREEN_PIXELS);
        for (int i = 0; i < 256; ++i) {
          picture.insert(picture.end(), source.registers[i].begin(), source.registers[i].end());
        }
        if (picture != last_picture) changed.push_back(frame);
        last_picture = std::move(picture);
      });
  bench::SceneRecorder virtual_recorder(virtual_host);
  if (run_program(virtual_recorder) != 0 || !virtual_recorder.find("exit")) {
    std::fprintf(stderr, "the show did not run to its end on the virtual host\n");
    return 1;
  }
  std::printf("%-26s %12s %12s %14s %9s\n", "stretch", "virtual s", "live s", "live/virtual",
              "dry runs");
  for (const Stretch& s : STRETCHES) {
    const Span v = span_of(virtual_recorder.marks(), s);
    const Span l = span_of(live_run.marks, s);
    if (!v.found || !l.found) {
      std::printf("%-26s %12s\n", s.what, "not reached");
      continue;
    }
    std::printf("%-26s %12.4f %12.4f %14.5f %9lld\n", s.what, v.virtual_seconds, l.wall_seconds,
                l.wall_seconds / v.virtual_seconds, static_cast<long long>(l.dry_runs));
    const std::string k = figure_key(s.what);
    figures.emplace_back(k + ".virtual_s", std::to_string(v.virtual_seconds));
    figures.emplace_back(k + ".live_s", std::to_string(l.wall_seconds));
    figures.emplace_back(k + ".ratio", std::to_string(l.wall_seconds / v.virtual_seconds));
    figures.emplace_back(k + ".dry_runs", std::to_string(l.dry_runs));
  }
  std::printf("%-26s %12s %12s %12s\n", "mark", "virtual s", "time base s", "live s");
  const auto& virtual_list = virtual_recorder.marks();
  for (std::size_t i = 0; i < live_run.marks.size(); ++i) {
    const auto& m = live_run.marks[i];
    const bool same = i < virtual_list.size() && virtual_list[i].name == m.name;
    std::printf(
        "%-26s %12.4f %12.4f %12.4f\n", m.name.c_str(),
        same ? static_cast<double>(virtual_list[i].cycle) / platform::GENERATOR_CLOCK_HZ : -1.0,
        static_cast<double>(m.cycle) / platform::GENERATOR_CLOCK_HZ, m.wall_seconds);
  }
  // The first few moments tell where; a long list would tell no more.
  constexpr std::size_t LISTED_DRY_RUNS = 8;
  const auto& dry = live_run.dry_moments;
  for (std::size_t i = 0; i < dry.size() && i < LISTED_DRY_RUNS; ++i) {
    std::printf("the tone ring had run dry at %.3f s of the show (time base)\n",
                static_cast<double>(dry[i].cycle) / platform::GENERATOR_CLOCK_HZ);
  }
  if (dry.size() > LISTED_DRY_RUNS) {
    std::printf("... and %zu times more, the last at %.3f s\n", dry.size() - LISTED_DRY_RUNS,
                static_cast<double>(dry.back().cycle) / platform::GENERATOR_CLOCK_HZ);
  }
  figures.emplace_back("show_wall_seconds", std::to_string(live_run.wall));
  figures.emplace_back("dry_runs", std::to_string(live_run.dry_runs));
  figures.emplace_back("show_seconds", std::to_string(live_run.wall));
  figures.emplace_back("show_dry_runs", std::to_string(live_run.dry_runs));
  for (const auto& g : live_run.cpu) {
    const std::string k = "cpu." + figure_key(g.group);
    figures.emplace_back(k + ".name", g.group);
    figures.emplace_back(k + ".threads", std::to_string(g.threads));
    figures.emplace_back(k + ".seconds", std::to_string(g.seconds));
    figures.emplace_back(k + ".percent",
                         std::to_string(live_run.wall > 0 ? 100.0 * g.seconds / live_run.wall : 0));
  }
  const std::string& host = live_run.host_figures;
  figures.emplace_back("samples_dropped", number_before(host, " samples dropped"));
  figures.emplace_back("samples_repeated", number_before(host, " repeated"));
  figures.emplace_back("sound_restarts", number_before(host, " restarts"));
  figures.emplace_back("frames_presented", number_before(host, " frames presented"));
  {
    const auto at = host.find("first frame was presented ");
    double first_ms = 0;
    const bool found =
        at != std::string::npos &&
        std::sscanf(host.c_str() + at, "first frame was presented %lf ms", &first_ms) == 1;
    figures.emplace_back("first_frame_ms", found ? std::to_string(first_ms) : "-");
  }
  figures.emplace_back("frames_passed_over", number_before(host, " frames passed over"));
  bench::compare_traces(bench::read_trace(virtual_trace.str()),
                        bench::read_trace(read_file(live_trace)), live_run.presented, figures);
  bench::report_refreshes(live_run.presented, changed, figures);
  return 0;
}

// What to measure: the waits (none given), the waits and the jingle, or the whole show.
struct Command {
  bool show = false;
  bool jingle = false;
  std::string trace_path;
  std::string sound_periods_path;
};

constexpr platform::Option<Command> OPTIONS[] = {
    {"--show", "", "the whole show, against the same show on the virtual host",
     [](Command& c, const std::string&, std::string&) { return c.show = true; }},
    {"--trace", "FILE", "with --show: keep the live trace in FILE",
     [](Command& c, const std::string& v, std::string&) {
       c.trace_path = v;
       return true;
     }},
    {"--sound-periods", "FILE", "with --show: write the moment the card asked for each period",
     [](Command& c, const std::string& v, std::string&) {
       c.sound_periods_path = v;
       return true;
     }},
    {"--jingle", "", "the waits and the light show's tones through the sound output",
     [](Command& c, const std::string&, std::string&) { return c.jingle = true; }},
};

int main(int argc, char** argv) {
  Command command;
  std::string error;
  if (platform::read_options<Command>(OPTIONS, argc, argv, command, error)) {
    if (command.show && command.jingle) error = "'--show' and '--jingle' do not go together";
    if (!command.show && !command.trace_path.empty()) error = "'--trace' needs '--show'";
    if (!command.show && !command.sound_periods_path.empty()) {
      error = "'--sound-periods' needs '--show'";
    }
  }
  if (!error.empty()) {
    std::fprintf(stderr, "veldorin-live-bench: %s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: veldorin-live-bench [--jingle | --show [--trace FILE] "
                 "[--sound-periods FILE]]\n");
    return 2;
  }
  if (command.show) {
    // The live trace is kept where asked (--trace FILE), else in a file of its own for the run;
    // --sound-periods FILE writes the moment the sound card asked for each period.
    platform::LiveOptions options;
    char scratch[] = "/tmp/veldorin-live-trace-XXXXXX";
    if (!command.sound_periods_path.empty()) {
      records.write_sound_periods_to(command.sound_periods_path);
    }
    if (!command.trace_path.empty()) {
      options.trace_path = command.trace_path;
    } else {
      const int fd = mkstemp(scratch);
      if (fd < 0) {
        std::perror("veldorin-live-bench: a file for the trace");
        return 1;
      }
      close(fd);
      options.trace_path = scratch;
    }
    const int status = platform::run_on_live_host(
        whole_show, [] { end_show(); }, options, &records);
    bench::Figures figures;
    const int compared = compare_with_virtual(options.trace_path, figures);
    if (options.trace_path == scratch) std::remove(scratch);
    std::printf("figures:\n");
    for (const auto& [key, value] : figures) std::printf("%s=%s\n", key.c_str(), value.c_str());
    return status != 0 ? status : compared;
  }
  const bool jingle = command.jingle;
  return platform::run_on_live_host(
      [jingle](platform::Host& h) {
        try {
          return measure_waits(h, jingle);
        } catch (const EndRequested&) {
          return 0;
        }
      },
      [] { throw EndRequested{}; }, {}, &records);
}
