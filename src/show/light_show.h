// The jingle with its blinking lamps.
#pragma once

namespace veldorin {

void play_light_show();

}  // namespace veldorin
