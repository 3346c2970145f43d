// The jingle compiled from the built-in data into one tone per tick.
#pragma once

namespace veldorin {

void build_melody_table();

}  // namespace veldorin
