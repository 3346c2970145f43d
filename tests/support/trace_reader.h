// The show's trace as tests read it: one JSON object a line, parsed by a JSON library rather than
// searched as text, so that an escaped quote, a field's order or an array cannot mislead a test.
// nlohmann-json (Debian's nlohmann-json3-dev) is header-only and packaged for every release the
// project builds on; the trace writer stays our own and needs no library.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace veldorin::testing {

struct TraceEvent {
  std::string line;  // the line as written
  nlohmann::json fields;
  std::int64_t cycle = 0;
  std::string ev;

  bool has(const std::string& key) const { return fields.contains(key); }
  // The value of a string field, or "" when absent or not a string.
  std::string text(const std::string& key) const {
    const auto at = fields.find(key);
    return at != fields.end() && at->is_string() ? at->get<std::string>() : std::string();
  }
  // Any field's value as compact JSON ("300", "false", "[0,72]"), or "" when absent.
  std::string raw(const std::string& key) const {
    const auto at = fields.find(key);
    return at != fields.end() ? at->dump() : std::string();
  }
  // The value of a whole-number field; a test that asks for one the event lacks fails loudly.
  std::int64_t number(const std::string& key) const { return fields.at(key).get<std::int64_t>(); }
};

// One trace line. A line that is not one JSON object with an "ev" and a "cycle" is an error: the
// writer never writes one.
inline TraceEvent parse_trace_line(const std::string& line) {
  TraceEvent e;
  e.line = line;
  e.fields = nlohmann::json::parse(line);
  if (!e.fields.is_object() || !e.fields.contains("ev") || !e.fields.contains("cycle")) {
    throw std::runtime_error("not a trace event: " + line);
  }
  e.ev = e.fields.at("ev").get<std::string>();
  e.cycle = e.fields.at("cycle").get<std::int64_t>();
  return e;
}

// Every event of a trace held as text (a host's trace stream).
inline std::vector<TraceEvent> parse_trace(const std::string& text) {
  std::vector<TraceEvent> events;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) events.push_back(parse_trace_line(line));
  }
  return events;
}

// Every event of a trace file.
inline std::vector<TraceEvent> read_trace(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return parse_trace(text.str());
}

// The names of the "scene" events, in order.
inline std::vector<std::string> scene_names(const std::vector<TraceEvent>& events) {
  std::vector<std::string> names;
  for (const auto& e : events) {
    if (e.ev == "scene") names.push_back(e.text("name"));
  }
  return names;
}

}  // namespace veldorin::testing
