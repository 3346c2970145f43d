// The music string interpreter. (Placeholder interface: the sound subsystem fills it in.)
#pragma once

#include <string_view>

namespace veldorin {

void play_music(std::string_view text);
void reset_music_state();

}  // namespace veldorin
