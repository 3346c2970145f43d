#include "bench/live/trace_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/output_delay.h"

namespace veldorin::bench {
namespace {

using platform::Cycles;
using platform::GENERATOR_CLOCK_HZ;

// One frame of the display in cycles (about 17024.6).
const double FRAME_CYCLES = static_cast<double>(platform::FRAME_PIXEL_CLOCKS) *
                            static_cast<double>(GENERATOR_CLOCK_HZ) /
                            static_cast<double>(platform::PIXEL_CLOCK_HZ);

double seconds(Cycles c) {
  return static_cast<double>(c) / static_cast<double>(GENERATOR_CLOCK_HZ);
}

// A field's value as text: a string as it is, anything else as compact JSON; "" when absent.
std::string field(const TracedEvent& e, const char* key) {
  const auto at = e.fields.find(key);
  if (at == e.fields.end()) return {};
  return at->is_string() ? at->get<std::string>() : at->dump();
}

// Only the live host traces these: the moments it parted from the virtual show.
bool live_only(const TracedEvent& e) {
  return e.name == "resync" || e.name == "sound_resync";
}

std::string fixed(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

// The scene a stretch of the show belongs to: a scene event names it, the end of a fade and the
// finale's own steps too.
bool starts_stretch(const TracedEvent& e) {
  return e.name == "scene" || e.name == "fade" || e.name == "whiteout" || e.name == "caption" ||
         e.name == "exit";
}

std::string stretch_name(const TracedEvent& e) {
  if (e.name == "scene") return field(e, "name");
  if (e.name == "fade") return "after_fade";
  return e.name;
}

}  // namespace

std::vector<TracedEvent> read_trace(const std::string& text) {
  std::vector<TracedEvent> events;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    nlohmann::json fields = nlohmann::json::parse(line, nullptr, false);
    if (!fields.is_object()) continue;
    const auto ev = fields.find("ev");
    const auto cycle = fields.find("cycle");
    if (ev == fields.end() || !ev->is_string() || cycle == fields.end() ||
        !cycle->is_number_integer()) {
      continue;
    }
    TracedEvent e;
    e.cycle = cycle->get<Cycles>();
    if (const auto wall = fields.find("wall"); wall != fields.end() && wall->is_number()) {
      e.wall_seconds = wall->get<double>();
    }
    e.name = ev->get<std::string>();
    fields.erase("cycle");
    fields.erase("wall");
    e.body = fields.dump();
    e.fields = std::move(fields);
    events.push_back(std::move(e));
  }
  return events;
}

void compare_traces(const std::vector<TracedEvent>& virtual_events,
                    const std::vector<TracedEvent>& live_all,
                    const std::vector<platform::PresentedFrame>& presented, Figures& figures) {
  std::vector<TracedEvent> live;
  std::int64_t resyncs = 0, sound_resyncs = 0;
  for (const auto& e : live_all) {
    if (live_only(e)) {
      (e.name == "resync" ? resyncs : sound_resyncs) += 1;
      if (e.name == "resync") {
        std::printf("the show was held up past the delay at %.3f s for %.1f ms\n", seconds(e.cycle),
                    std::strtod(field(e, "cycles").c_str(), nullptr) * 1000.0 /
                        static_cast<double>(GENERATOR_CLOCK_HZ));
      }
      continue;
    }
    live.push_back(e);
  }
  // Event for event: the same event with the same fields, and at the same cycle.
  std::size_t same = 0, same_cycle = 0, first_difference = std::string::npos;
  const std::size_t common = std::min(live.size(), virtual_events.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (live[i].body == virtual_events[i].body) {
      ++same;
      if (live[i].cycle == virtual_events[i].cycle) ++same_cycle;
    } else if (first_difference == std::string::npos) {
      first_difference = i;
    }
  }
  std::printf(
      "trace: %zu events on the virtual host, %zu on the live one (besides %lld time-base "
      "and %lld sound resynchronisations); %zu the same event, %zu of them at the same "
      "cycle\n",
      virtual_events.size(), live.size(), static_cast<long long>(resyncs),
      static_cast<long long>(sound_resyncs), same, same_cycle);
  if (first_difference != std::string::npos) {
    std::printf("the first difference, event %zu: virtual %s, live %s\n", first_difference,
                virtual_events[first_difference].body.c_str(), live[first_difference].body.c_str());
  }
  figures.emplace_back("trace_events_virtual", std::to_string(virtual_events.size()));
  figures.emplace_back("trace_events_live", std::to_string(live.size()));
  figures.emplace_back("trace_events_same", std::to_string(same));
  figures.emplace_back("trace_events_same_cycle", std::to_string(same_cycle));
  figures.emplace_back("time_base_resyncs", std::to_string(resyncs));
  figures.emplace_back("sound_resyncs", std::to_string(sound_resyncs));
  if (same != common || live.size() != virtual_events.size()) {
    std::printf("the two shows differ: the scenes below are not compared\n");
    return;
  }

  // Every stretch between two scene marks: its length on the virtual host, on the live host's
  // wall clock (when the show's thread traced it) and on the screen (the live time base, which
  // the window and the sound follow a constant delay behind; it parts from the virtual one only
  // where the show was held up past the delay).
  std::printf("%-22s %12s %12s %12s %10s %10s\n", "stretch", "virtual s", "live wall s", "screen s",
              "wall/virt", "scr/virt");
  double worst = 0;
  const TracedEvent* from_virtual = nullptr;
  const TracedEvent* from_live = nullptr;
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (!starts_stretch(live[i])) continue;
    if (from_virtual != nullptr) {
      const double v = seconds(virtual_events[i].cycle - from_virtual->cycle);
      const double wall = live[i].wall_seconds - from_live->wall_seconds;
      const double screen = seconds(live[i].cycle - from_live->cycle);
      if (v > 0.05) {
        const double ratio = wall / v;
        worst = std::max(worst, std::fabs(ratio - 1));
        std::printf("%-22s %12.4f %12.4f %12.4f %10.5f %10.5f\n", stretch_name(*from_live).c_str(),
                    v, wall, screen, ratio, screen / v);
      }
    }
    from_virtual = &virtual_events[i];
    from_live = &live[i];
  }
  std::printf("the stretches' wall lengths are within %.3f %% of the virtual ones\n", 100 * worst);
  figures.emplace_back("stretch_wall_worst_percent", fixed(100 * worst, 3));

  // The frames the window presented latest, and where in the show they were.
  std::vector<const platform::PresentedFrame*> latest;
  for (const auto& p : presented) latest.push_back(&p);
  const auto lateness = [](const platform::PresentedFrame* p) {
    return p->shown_at - p->cycle - platform::LIVE_OUTPUT_DELAY_CYCLES;
  };
  std::sort(latest.begin(), latest.end(),
            [&](auto* a, auto* b) { return lateness(a) > lateness(b); });
  if (!latest.empty()) {
    figures.emplace_back("frame_late_99_ms",
                         fixed(seconds(lateness(latest[latest.size() / 100])) * 1000, 2));
    figures.emplace_back("frame_late_most_ms", fixed(seconds(lateness(latest[0])) * 1000, 2));
  }
  constexpr std::size_t LISTED_LATE = 5;
  for (std::size_t i = 0; i < latest.size() && i < LISTED_LATE; ++i) {
    std::printf("frame %lld (at %.3f s) was presented %.2f ms after its moment plus the delay\n",
                static_cast<long long>(latest[i]->number), seconds(latest[i]->cycle),
                seconds(lateness(latest[i])) * 1000);
  }

  // Each fade, as the window presented it: from the first frame that showed a step of it to the
  // last, against how far apart the virtual host composed those frames.
  int fade_number = 0;
  const TracedEvent* start = nullptr;
  for (const auto& e : live) {
    if (e.name == "scene" || e.name == "whiteout") start = &e;
    if (e.name != "fade" || start == nullptr) continue;
    ++fade_number;
    const Cycles from = start->cycle;
    const Cycles to = e.cycle + static_cast<Cycles>(FRAME_CYCLES) + 1;
    const platform::PresentedFrame* first = nullptr;
    const platform::PresentedFrame* last = nullptr;
    Cycles late_min = platform::NEVER, late_max = 0;
    std::int64_t frames = 0;
    for (const auto& p : presented) {
      if (p.cycle <= from || p.cycle > to) continue;
      if (first == nullptr) first = &p;
      last = &p;
      ++frames;
      const Cycles late = p.shown_at - p.cycle - platform::LIVE_OUTPUT_DELAY_CYCLES;
      late_min = std::min(late_min, late);
      late_max = std::max(late_max, late);
    }
    const std::string steps = field(e, "steps");
    const std::string key = "fade" + std::to_string(fade_number);
    if (first == nullptr) {
      std::printf("fade %d (%s steps): no frame of it was presented\n", fade_number, steps.c_str());
      figures.emplace_back(key + "_frames_on_screen", "none");
      continue;
    }
    const double composed = static_cast<double>(last->number - first->number) + 1;
    const double on_screen =
        static_cast<double>(last->shown_at - first->shown_at) / FRAME_CYCLES + 1;
    std::printf(
        "fade %d (%s steps): %lld changed frames presented; frames %lld..%lld, %.0f "
        "frames apart when composed, %.2f on the screen; presented %.2f..%.2f ms after "
        "their moment plus the delay\n",
        fade_number, steps.c_str(), static_cast<long long>(frames),
        static_cast<long long>(first->number), static_cast<long long>(last->number), composed,
        on_screen, seconds(late_min) * 1000, seconds(late_max) * 1000);
    figures.emplace_back(key + "_steps", steps);
    figures.emplace_back(key + "_frames_composed", fixed(composed, 0));
    figures.emplace_back(key + "_frames_on_screen", fixed(on_screen, 2));
  }
}

}  // namespace veldorin::bench
