#include "show/scroll.h"

// Placeholder until the pictures land.
namespace veldorin {

void show_first_picture() {}
void scroll_panorama() {}

}  // namespace veldorin
