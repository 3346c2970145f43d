#include "show/light_show.h"

// Placeholder until the light show lands.
namespace veldorin {

void play_light_show() {}

}  // namespace veldorin
