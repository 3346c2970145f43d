// A trace event as one line of JSON, as every host writes it: the moment on the time base in
// seconds ("t") and in cycles ("cycle"), a live host's wall-clock moment beside it ("wall",
// seconds since the host started), the event's name ("ev") and its fields in the order given.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace veldorin::platform {

// The line without its newline.
std::string trace_line(Cycles at, std::string_view event, std::initializer_list<TraceField> fields,
                       std::optional<double> wall_seconds = std::nullopt);

// Appends `s` as a JSON string, quoted and escaped.
void append_json_string(std::string& out, std::string_view s);

}  // namespace veldorin::platform
