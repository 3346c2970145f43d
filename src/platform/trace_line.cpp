/*
 * Turns an event into JSON text by appending to one string: a head with the times from snprintf,
 * then the name and the fields, with keys and string values passing through the same escaping.
 */
#include "platform/trace_line.h"

#include <cstdio>

namespace veldorin::platform {
namespace {

void append_json_value(std::string& out, const TraceValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    out += std::to_string(*i);
  } else if (const auto* b = std::get_if<bool>(&value)) {
    out += *b ? "true" : "false";
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    append_json_string(out, *s);
  } else {
    // The one alternative left: std::get throws for any other, so a type added to TraceValue needs
    // its own branch above.
    const auto& list = std::get<std::vector<std::int64_t>>(value);
    out += '[';
    for (std::size_t n = 0; n < list.size(); ++n) {
      if (n > 0) out += ',';
      out += std::to_string(list[n]);
    }
    out += ']';
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      // Only values under 0x20 get here, so the cast cannot carry a sign, and six characters with
      // their terminator fit: a tab (9) gives 0009 after the backslash and u.
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      // Bytes from 0x80 up pass unchanged, so UTF-8 text stays UTF-8.
      out += c;
    }
  }
  out += '"';
}

std::string trace_line(Cycles at, std::string_view event, std::initializer_list<TraceField> fields,
                       std::optional<double> wall_seconds) {
  char head[128];
  int length = std::snprintf(head, sizeof head, "{\"t\":%.6f,\"cycle\":%lld,",
                             static_cast<double>(at) / static_cast<double>(GENERATOR_CLOCK_HZ),
                             static_cast<long long>(at));
  if (wall_seconds) {
    length += std::snprintf(head + length, sizeof head - static_cast<std::size_t>(length),
                            "\"wall\":%.6f,", *wall_seconds);
  }
  std::string line(head, static_cast<std::size_t>(length));
  line += "\"ev\":";
  append_json_string(line, event);
  for (const auto& f : fields) {
    line += ',';
    append_json_string(line, f.key);
    line += ':';
    append_json_value(line, f.value);
  }
  line += '}';
  return line;
}

}  // namespace veldorin::platform
