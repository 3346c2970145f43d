// Where the pictures sit on the screen.
#pragma once

namespace veldorin::art {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kBandTop = 50;
inline constexpr int kBandBottom = 149;
inline constexpr int kBandRows = kBandBottom - kBandTop + 1;

// The first picture is one block placed with its bottom row on the band's bottom row. 320 x 99
// fills the width; its top edge lies one row below the band's, where the screen above is just
// as black, and 4 + 320 * 99 bytes fit the 32002 bytes the show keeps for it.
inline constexpr int kFirstPictureWidth = 320;
inline constexpr int kFirstPictureRows = 99;
inline constexpr int kFirstPictureTop = kBandBottom - kFirstPictureRows + 1;

// The second picture arrives as 160 strips of 2 x 100 pixels; after the scroll strip k holds
// screen columns 318 - 2k and 319 - 2k.
inline constexpr int kStripCount = 160;
inline constexpr int kStripWidth = 2;

// The band touch-up turns colour 0 into colour 7 from this column to the right edge.
inline constexpr int kTouchUpFirstColumn = 250;

}  // namespace veldorin::art
