#include "icon.h"

#include <cstdint>
#include <filesystem>

#include "png_writer.h"
#include "preview.h"
#include "village_picture.h"

namespace veldorin::art {
namespace {

constexpr int kScreenWidth = 320;
// The square taken from the screen: the screen's pixels were shown 1.2 times as tall as wide, so
// 120 columns by 100 rows (the whole band) make a square picture.
constexpr int kCropLeft = 0;
constexpr int kCropTop = 50;
constexpr int kCropColumns = 120;
constexpr int kCropRows = 100;
// Each icon pixel is the mean of this many by this many samples of the screen, which keeps thin
// lines and single lamps visible at 16 pixels and the pixels' edges sharp at 256.
constexpr int kSamples = 8;

std::uint8_t expand(int six_bit) {
  return static_cast<std::uint8_t>((six_bit * 255 + 31) / 63);
}

std::vector<std::uint8_t> icon_pixels(const Screen& screen, const Palette& palette, int size) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
  std::size_t at = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int r = 0, g = 0, b = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        const int row =
            kCropTop + ((y * kSamples + sy) * 2 + 1) * kCropRows / (size * kSamples * 2);
        for (int sx = 0; sx < kSamples; ++sx) {
          const int column =
              kCropLeft + ((x * kSamples + sx) * 2 + 1) * kCropColumns / (size * kSamples * 2);
          const Rgb& c = palette[screen[static_cast<std::size_t>(row) * kScreenWidth + column]];
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      constexpr int n = kSamples * kSamples;
      rgb[at++] = expand((r + n / 2) / n);
      rgb[at++] = expand((g + n / 2) / n);
      rgb[at++] = expand((b + n / 2) / n);
    }
  }
  return rgb;
}

}  // namespace

bool write_icons(const std::string& dir) {
  // The scene as the finale shows it: the deep night, the chapel lit, every lamp on.
  Screen scene = screen_with(draw_village());
  touch_up(scene);
  draw_light_strings(scene);
  Palette palette = evening_palette(Hour::late);
  set_lamps(palette, Lamps::lit);

  for (const int size : ICON_SIZES_PX) {
    const std::string side = std::to_string(size);
    const auto folder = std::filesystem::path(dir) / (side + "x" + side) / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    if (!png::write_png((folder / "veldorin.png").string(), size, size,
                        icon_pixels(scene, palette, size))) {
      return false;
    }
  }
  return true;
}

}  // namespace veldorin::art
