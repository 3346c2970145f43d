// A live trace against the virtual host's, event for event: the events the two shows traced, the
// lengths of the scenes on the wall clock, and how each fade reached the screen.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/live_host.h"

namespace veldorin::bench {

struct TracedEvent {
  platform::Cycles cycle = 0;
  double wall_seconds = -1;  // -1: the virtual host has no wall clock
  std::string name;          // "ev"
  nlohmann::json fields;     // every field but the two moments ("cycle", "wall")
  std::string body;          // those fields as compact JSON, for comparing events whole
};

// The events of a trace file's JSON lines, read by a JSON library; lines that are not JSON or no
// event (no "ev", no "cycle") are left out.
std::vector<TracedEvent> read_trace(const std::string& text);

// Figures as key=value pairs, in the order found.
using Figures = std::vector<std::pair<std::string, std::string>>;

// Prints the comparison and adds its figures to `figures`. `presented` are the live window's
// frames.
void compare_traces(const std::vector<TracedEvent>& virtual_events,
                    const std::vector<TracedEvent>& live_events,
                    const std::vector<platform::PresentedFrame>& presented, Figures& figures);

}  // namespace veldorin::bench
