// Where the pictures sit on the screen.
#pragma once

#include "platform/host.h"

namespace veldorin::art {

// The show's screen, whose size the platform seam owns.
inline constexpr int kScreenWidth = platform::SCREEN_WIDTH;
inline constexpr int kScreenHeight = platform::SCREEN_HEIGHT;
inline constexpr int kBandTop = 50;
inline constexpr int kBandBottom = 149;
inline constexpr int kBandRows = kBandBottom - kBandTop + 1;

// The first picture is one block placed with its bottom row on the band's bottom row. A full
// 320 x 100 block would not fit the 32002 bytes the show keeps for it, so it gives up one
// column instead of one row: 319 x 100 fills the band's height, and its missing column 319
// stands at the screen's right edge only until the first scroll frame pushes column 317 into
// it. The band's top row then shows sky on every frame, with no black step where the two
// pictures meet.
inline constexpr int kFirstPictureWidth = 319;
inline constexpr int kFirstPictureRows = 100;
inline constexpr int kFirstPictureTop = kBandBottom - kFirstPictureRows + 1;

// The second picture arrives as 160 strips of 2 x 100 pixels; after the scroll strip k holds
// screen columns 318 - 2k and 319 - 2k.
inline constexpr int kStripCount = 160;
inline constexpr int kStripWidth = 2;

// The band touch-up turns colour 0 into colour 7 from this column to the right edge.
inline constexpr int kTouchUpFirstColumn = 250;

}  // namespace veldorin::art
