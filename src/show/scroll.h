// The two scene pictures and the panorama scroll.
#pragma once

namespace veldorin {

void show_first_picture();
void scroll_panorama();

}  // namespace veldorin
