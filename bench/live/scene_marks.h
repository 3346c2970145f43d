// Marks the moments a show reaches its scenes, on whatever host it runs: a host of its own wraps
// the real one, passes every call on, and notes the show's scene marks with the time base, the
// wall clock and how often the tone ring had run dry by then. On the live host the wall clock is
// read as its trace reads it: the show's thread runs a little ahead of its moments, and a mark it
// reaches early is taken when its moment falls on the wall clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/live_observer.h"

namespace veldorin::bench {

struct SceneMark {
  std::string name;  // "start", a scene's name, "fade end", "light show end" or "exit"
  platform::Cycles cycle;
  double wall_seconds;  // since the recorder was made
  std::int64_t dry_runs;
};

class SceneRecorder : public platform::Host {
 public:
  // `live`: the live host's readings when `inner` is the live host, else nullptr.
  explicit SceneRecorder(platform::Host& inner, const platform::LiveReadings* live = nullptr);

  const std::vector<SceneMark>& marks() const { return marks_; }
  // The moments the show found the tone ring had run dry (seen at its next wait).
  const std::vector<SceneMark>& dry_moments() const { return dry_moments_; }
  // The first mark of `name` at or after mark `from`; none when the show never got there.
  std::optional<std::size_t> find(const std::string& name, std::size_t from = 0) const;

  platform::Cycles now() override { return inner_.now(); }
  platform::TimeOfDay time_of_day() override { return inner_.time_of_day(); }
  platform::KeyRead read_key() override { return inner_.read_key(); }
  bool retrace_bit() override { return inner_.retrace_bit(); }
  bool open_display(const platform::DisplaySource& source) override {
    return inner_.open_display(source);
  }
  void close_display() override { inner_.close_display(); }
  platform::AudioSink& audio() override { return inner_.audio(); }
  void wait(unsigned watch, platform::Cycles wake_by) override;
  void write_console(std::string_view text) override { inner_.write_console(text); }
  bool console_is_interactive() override { return inner_.console_is_interactive(); }
  void wait_console_key() override { inner_.wait_console_key(); }
  // The marks come in as trace events, which go on to the real host when it records them. A
  // traced show also wakes at every change of the sound, which the untraced show leaves to the
  // loops that watch it.
  bool tracing() const override { return true; }
  void trace(std::string_view event, std::initializer_list<platform::TraceField> fields) override;

 private:
  SceneMark moment(std::string name);
  void mark(std::string name) { marks_.push_back(moment(std::move(name))); }

  // The wall clock, seconds from an origin of its own.
  double wall_now() const;

  platform::Host& inner_;
  const platform::LiveReadings* live_;
  std::chrono::steady_clock::time_point start_;
  double wall_start_;
  std::vector<SceneMark> marks_;
  std::vector<SceneMark> dry_moments_;
  bool in_light_show_ = false;
};

}  // namespace veldorin::bench
