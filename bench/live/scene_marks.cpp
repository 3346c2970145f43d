/*
 * Turns the show's trace events into timed marks, handing them on to the wrapped host when it
 * traces, and uses each wait to notice what brings no event here: the light show's end and dry
 * runs of the tone ring.
 */
#include "bench/live/scene_marks.h"

#include <variant>

#include "show/show_state.h"
#include "sound/tone_queue.h"

namespace veldorin::bench {

// `start_` has to be set before `wall_start_`, whose `wall_now()` reads it when there are no live
// readings; the members' declaration order sees to that.
SceneRecorder::SceneRecorder(platform::Host& inner, const platform::LiveReadings* live)
    : inner_(inner),
      live_(live),
      start_(std::chrono::steady_clock::now()),
      wall_start_(wall_now()) {
  mark("start");
}

double SceneRecorder::wall_now() const {
  if (live_ != nullptr) return live_->wall_seconds();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::optional<std::size_t> SceneRecorder::find(const std::string& name, std::size_t from) const {
  for (std::size_t i = from; i < marks_.size(); ++i) {
    if (marks_[i].name == name) return i;
  }
  return std::nullopt;
}

SceneMark SceneRecorder::moment(std::string name) {
  return {std::move(name), inner_.now(), wall_now() - wall_start_, dry_runs()};
}

void SceneRecorder::wait(unsigned watch, platform::Cycles wake_by) {
  // The light show's loop leaves its tick counter past the last tick, and the pause after it is
  // the first wait to see that.
  if (in_light_show_ && show_state().tick_number > TICK_COUNT) {
    in_light_show_ = false;
    mark("light show end");
  }
  // Compared with the last count noted, so dry runs between two waits make one entry: going from 2
  // to 5 adds a single moment.
  const std::int64_t seen = dry_moments_.empty() ? 0 : dry_moments_.back().dry_runs;
  if (dry_runs() > seen) dry_moments_.push_back(moment("dry run"));
  inner_.wait(watch, wake_by);
}

void SceneRecorder::trace(std::string_view event,
                          std::initializer_list<platform::TraceField> fields) {
  if (inner_.tracing()) inner_.trace(event, fields);
  if (event == "scene") {
    for (const auto& f : fields) {
      if (const auto* name = std::get_if<std::string>(&f.value); f.key == "name" && name) {
        // Any other scene clears the flag, so its waits cannot mark the light show's end.
        in_light_show_ = *name == "play_light_show";
        mark(*name);
      }
    }
  } else if (event == "fade") {
    mark("fade end");
  } else if (event == "exit") {
    mark("exit");
  }
}

}  // namespace veldorin::bench
