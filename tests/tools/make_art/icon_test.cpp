// The icon at every size desktops ask for: a tile with clear rounded corners, and the same
// picture at every size, so that a desktop that picks another size shows the same tree. Each
// larger size, reduced to 16 pixels by the mean of its blocks, stays close to the hand-drawn one;
// a crop of something else, a shape out of place or a size left black is far from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "icon.h"

namespace veldorin::art {
namespace {

using Rgba = std::vector<std::uint8_t>;

const std::uint8_t* pixel(const Rgba& icon, int size, int x, int y) {
  return &icon[(static_cast<std::size_t>(y) * size + x) * 4];
}

// The mean over each block of SIZE / 16 by SIZE / 16 pixels, weighted by their alpha.
Rgba reduced_to_16(const Rgba& icon, int size) {
  const int block = size / 16;
  Rgba out;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      long sum[4] = {0, 0, 0, 0};
      for (int by = 0; by < block; ++by) {
        for (int bx = 0; bx < block; ++bx) {
          const std::uint8_t* p = pixel(icon, size, x * block + bx, y * block + by);
          for (int c = 0; c < 3; ++c) sum[c] += p[c] * p[3];
          sum[3] += p[3];
        }
      }
      for (int c = 0; c < 3; ++c) {
        out.push_back(static_cast<std::uint8_t>(sum[3] > 0 ? sum[c] / sum[3] : 0));
      }
      out.push_back(static_cast<std::uint8_t>(sum[3] / (block * block)));
    }
  }
  return out;
}

TEST(Icon, EverySizeIsATileWithClearCornersAndAnOpaqueMiddle) {
  for (const int size : ICON_SIZES_PX) {
    SCOPED_TRACE(size);
    const Rgba icon = icon_rgba(size);
    ASSERT_EQ(icon.size(), static_cast<std::size_t>(size) * size * 4);
    for (const auto& [x, y] :
         {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
      EXPECT_EQ(pixel(icon, size, x, y)[3], 0) << "corner " << x << "," << y;
    }
    for (int y = size / 8; y < size - size / 8; ++y) {
      for (int x = size / 8; x < size - size / 8; ++x) {
        ASSERT_EQ(pixel(icon, size, x, y)[3], 255) << x << "," << y;
      }
    }
  }
}

TEST(Icon, EveryLargerSizeReducedTo16PixelsIsTheHandDrawnOne) {
  const Rgba small = icon_rgba(16);
  for (const int size : ICON_SIZES_PX) {
    if (size == 16) continue;
    SCOPED_TRACE(size);
    const Rgba reduced = reduced_to_16(icon_rgba(size), size);
    long difference = 0;
    int far_pixels = 0;
    for (std::size_t i = 0; i < small.size(); i += 4) {
      int pixel_difference = 0;
      for (int c = 0; c < 3; ++c) pixel_difference += std::abs(small[i + c] - reduced[i + c]);
      difference += pixel_difference;
      // Bulbs sit a pixel apart between the sizes (the sizes differ by 23 to 26 on the mean, 28
      // to 33 pixels far apart); the tree moved by two pixels is 32 and 47, the scene's crop 55
      // and 66.
      if (pixel_difference > 240) ++far_pixels;
    }
    const double mean = static_cast<double>(difference) / (16 * 16 * 3);
    EXPECT_LT(mean, 29.0);
    EXPECT_LT(far_pixels, 40);
  }
}

}  // namespace
}  // namespace veldorin::art
