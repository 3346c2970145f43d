// The live host's side towards the show, without a window: the waits, the clock and keys from a
// redirected standard input. Each test runs the host as the show would, on its own thread.
#include "platform/live_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace veldorin::platform {
namespace {

// Runs `program` on the live host with no window system and standard input from `input` (a pipe
// whose bytes are given, closed at the end) when it is not null.
int run_headless(const std::function<int(Host&)>& program, const char* input = nullptr,
                 const LiveOptions& options = {}, LiveObserver* observer = nullptr) {
  setenv("DISPLAY", "", 1);
  setenv("WAYLAND_DISPLAY", "", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const int saved_stdin = dup(STDIN_FILENO);
  if (input != nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const std::string bytes(input);
    if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -1;
    close(fds[1]);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
  }
  const int status = run_on_live_host(
      program, [] {}, options, observer);
  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);
  return status;
}

// An observer that keeps the host's readings, as a bench's does.
struct Readings : LiveObserver {
  LiveReadings* host = nullptr;
  void host_started(LiveReadings& readings) override { host = &readings; }
};

// An observer that checks what it is told as it is told it.
struct Watcher : LiveObserver {
  bool started = false;
  std::vector<Cycles> wakes;
  // The card's thread.
  std::vector<SoundPeriod> periods;
  std::atomic<int> closes{0};
  int periods_after_close = 0;

  void host_started(LiveReadings&) override { started = true; }
  void woke(Cycles late) override { wakes.push_back(late); }
  void sound_period(const SoundPeriod& period) override {
    if (closes > 0) ++periods_after_close;
    periods.push_back(period);
  }
  void sound_closed() override { ++closes; }
};

TEST(LiveHost, AnObserverIsToldOfEverySleepAndEveryPeriodOfTheSoundCardUntilItCloses) {
  Watcher watcher;
  bool started_before_the_program = false;
  std::size_t wakes_before_the_last_sleep = 0;
  const int status = run_headless(
      [&](Host& h) {
        started_before_the_program = watcher.started;
        // Ten ticks, each wait a sleep of its own.
        for (int tick = 1; tick <= 10; ++tick) {
          if (tick == 10) wakes_before_the_last_sleep = watcher.wakes.size();
          h.wait(WATCH_CLOCK, NEVER);
        }
        return 0;
      },
      "", {}, &watcher);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(started_before_the_program);
  // One wake for each of the ten sleeps, told as it ends, none of them before its moment.
  ASSERT_EQ(watcher.wakes.size(), 10u);
  EXPECT_EQ(wakes_before_the_last_sleep, 9u);
  for (const Cycles late : watcher.wakes) EXPECT_GE(late, 0);
  // The card's periods follow one another sample for sample, asked for in order, and the close is
  // told once, after the last of them.
  ASSERT_GT(watcher.periods.size(), 2u);
  EXPECT_EQ(watcher.periods.front().first_sample, 0);
  for (std::size_t i = 1; i < watcher.periods.size(); ++i) {
    const SoundPeriod& before = watcher.periods[i - 1];
    EXPECT_EQ(watcher.periods[i].first_sample, before.first_sample + before.count) << i;
    EXPECT_GE(watcher.periods[i].asked_at, before.asked_at) << i;
    EXPECT_GT(watcher.periods[i].cycles_per_sample, 0) << i;
  }
  EXPECT_EQ(watcher.closes.load(), 1);
  EXPECT_EQ(watcher.periods_after_close, 0);
}

TEST(LiveHost, TheFiguresTellTheSpreadsOfTheLatenessTheObserverKept) {
  Readings readings;
  std::string kept, none;
  run_headless(
      [&](Host&) {
        if (readings.host == nullptr) {
          ADD_FAILURE() << "the host gave no readings";
          return 1;
        }
        // 1193.18 cycles are a millisecond: the median of 0, 1 and 2 ms is 1 ms.
        kept = readings.host->figures({0, 2 * 1193, 1193}, {});
        none = readings.host->figures({}, {});
        return 0;
      },
      "", {}, &readings);
  EXPECT_NE(kept.find("woke after their moment by median 1.000 ms, 99% 1.000 ms, most 2.000 ms"),
            std::string::npos)
      << kept;
  EXPECT_NE(none.find("woke after their moment by none;"), std::string::npos) << none;
  EXPECT_NE(none.find("sound: "), std::string::npos) << none;
}

TEST(LiveHost, RedirectedInputGivesItsBytesOneByOneThenItsEnd) {
  const int status = run_headless(
      [](Host& h) {
        // A byte waiting ends a wait that watches the keys at once, however short the wait.
        const Cycles t = h.now();
        h.wait(WATCH_KEYS, t + 1000);
        EXPECT_EQ(h.now(), t);
        KeyRead k = h.read_key();
        EXPECT_EQ(k.status, KeyRead::Status::key);
        EXPECT_EQ(k.length, 1);
        EXPECT_EQ(k.codes[0], 27);
        EXPECT_EQ(h.read_key().codes[0], 'q');
        EXPECT_EQ(h.read_key().status, KeyRead::Status::end_of_input);
        return 7;
      },
      "\x1bq");
  EXPECT_EQ(status, 7);
}

TEST(LiveHost, WaitsEndAtTheMomentTheyWatchAndNotBefore) {
  run_headless([](Host& h) {
    for (int i = 0; i < 6; ++i) {
      const Cycles t = h.now();
      h.wait(WATCH_RETRACE, NEVER);
      EXPECT_GE(h.now(), next_retrace_edge_after(t));
    }
    // The time of day changes only at the tick, which the clock watch wakes for.
    const Cycles t = h.now();
    const TimeOfDay before = h.time_of_day();
    h.wait(WATCH_CLOCK, NEVER);
    EXPECT_GE(h.now(), next_tick_after(t));
    EXPECT_NE(hundredths_of(h.time_of_day()), hundredths_of(before));
    const Cycles until = h.now() + 3000;
    h.wait(0, until);
    EXPECT_GE(h.now(), until);
    return 0;
  });
}

TEST(LiveHost, WithoutAWindowSystemTheDisplayCannotOpen) {
  run_headless(
      [](Host& h) {
        static const std::array<std::uint8_t, 64000> pixels{};
        static const std::array<std::array<std::uint8_t, 3>, 256> registers{};
        EXPECT_FALSE(h.open_display({pixels.data(), registers.data()}));
        EXPECT_FALSE(h.console_is_interactive());  // standard input is a pipe
        return 0;
      },
      "");
}

std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LiveHost, TheTraceHasTheVirtualHostsLinesWithTheWallClockBeside) {
  const std::string path =
      (testing::make_scratch_dir("veldorin-live-trace") / "trace.jsonl").string();
  LiveOptions options;
  options.trace_path = path;
  Cycles tick = 0;
  const int status = run_headless(
      [&](Host& h) {
        EXPECT_TRUE(h.tracing());
        h.trace("scene", {{"name", std::string("start")}});
        // Enough lines that the show hands them to the writer more than once.
        for (int i = 0; i < 3000; ++i) {
          h.trace("tone", {{"step", std::int64_t{i}}, {"kind", std::string("note")}});
        }
        h.wait(WATCH_CLOCK, NEVER);
        tick = h.now();
        h.trace("exit", {{"status", std::int64_t{0}}});
        return 0;
      },
      "", options);
  EXPECT_EQ(status, 0);
  std::istringstream lines(read_all(path));
  std::string line, last;
  int count = 0;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind(R"({"t":0.000000,"cycle":0,"wall":)", 0), 0u) << line;
  EXPECT_NE(line.find(R"(,"ev":"scene","name":"start"})"), std::string::npos) << line;
  ++count;
  while (std::getline(lines, line)) {
    ++count;
    last = line;
  }
  EXPECT_EQ(count, 3002);
  // The wait ended at the tick, on the show's time, whenever the thread woke.
  EXPECT_EQ(tick, TICK_CYCLES);
  EXPECT_EQ(last.rfind(R"({"t":0.054925,"cycle":65536,"wall":)", 0), 0u) << last;
  EXPECT_NE(last.find(R"(,"ev":"exit","status":0})"), std::string::npos) << last;
  // The thread ran ahead of the tick; the wall field says where the tick fell on the wall clock,
  // which only a pause of the time base for a held-up show would make later.
  const auto wall_at = last.find(R"("wall":)");
  ASSERT_NE(wall_at, std::string::npos) << last;
  EXPECT_GE(std::stod(last.substr(wall_at + 7)), 0.054925 - 1e-6) << last;

  // A trace that cannot be written is said at once, and the show does not start.
  options.trace_path = "/nonexistent-folder/trace.jsonl";
  bool ran = false;
  EXPECT_EQ(run_headless(
                [&](Host&) {
                  ran = true;
                  return 0;
                },
                "", options),
            1);
  EXPECT_FALSE(ran);
}

TEST(LiveHost, ALoopingHostStartsEachRunAtZeroAtTheNextFrameSlotOfTheTimeBaseThatGoesOn) {
  const std::string path =
      (testing::make_scratch_dir("veldorin-live-trace") / "trace.jsonl").string();
  LiveOptions options;
  options.trace_path = path;
  options.loop = true;
  std::int64_t second_start_hundredths = -1;
  Readings readings;
  const int status = run_headless(
      [&](Host& h) {
        h.wait(WATCH_CLOCK, NEVER);
        EXPECT_EQ(h.now(), TICK_CYCLES);
        h.trace("exit", {{"status", std::int64_t{0}}});
        EXPECT_TRUE(h.start_next_run());
        // The new run's own time, and the time of day read at its start.
        EXPECT_EQ(h.now(), 0);
        EXPECT_FALSE(h.retrace_bit());
        if (readings.host == nullptr) {
          ADD_FAILURE() << "the host gave no readings";
          return 1;
        }
        second_start_hundredths = readings.host->start_hundredths();
        EXPECT_EQ(hundredths_of(h.time_of_day()), second_start_hundredths);
        EXPECT_GE(readings.host->wall_seconds(), 0);
        EXPECT_LT(readings.host->wall_seconds(), 0.05);
        h.wait(WATCH_CLOCK, NEVER);
        EXPECT_EQ(h.now(), TICK_CYCLES);  // its deadlines on its own time
        h.trace("exit", {{"status", std::int64_t{0}}});
        return 0;
      },
      "", options, &readings);
  EXPECT_EQ(status, 0);
  // The second run starts on the time base that goes on, at the first frame slot after the end.
  const Cycles start = next_run_start(TICK_CYCLES);

  std::istringstream lines(read_all(path));
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].rfind(R"({"t":0.054925,"cycle":65536,"wall":)", 0), 0u) << all[0];
  EXPECT_EQ(all[1], R"({"t":0.000000,"cycle":0,"wall":0.000000,"ev":"run","number":2,"start":)" +
                        std::to_string(start) + R"(,"time_of_day":)" +
                        std::to_string(second_start_hundredths) + "}");
  // The second run's lines count from its start, the wall clock's too.
  EXPECT_EQ(all[2].rfind(R"({"t":0.054925,"cycle":65536,"wall":)", 0), 0u) << all[2];
  const auto wall_at = all[2].find(R"("wall":)");
  ASSERT_NE(wall_at, std::string::npos);
  const double wall = std::stod(all[2].substr(wall_at + 7));
  EXPECT_GE(wall, 0.054925 - 1e-6);
  EXPECT_LT(wall, 0.054925 + 0.5);

  // A host that is not looping shows one run only.
  run_headless(
      [](Host& h) {
        EXPECT_FALSE(h.start_next_run());
        return 0;
      },
      "");
}

}  // namespace
}  // namespace veldorin::platform
