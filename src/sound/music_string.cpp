#include "sound/music_string.h"

namespace veldorin {

void play_music(std::string_view) {}
void reset_music_state() {}

}  // namespace veldorin
