/*
 * Takes the pixel-drawn icon where one exists, otherwise the shape-drawn one, and saves each size
 * as a PNG.
 */
#include "icon.h"

#include <filesystem>

#include "icon_drawing.h"
#include "icon_pixel_art.h"
#include "png_writer.h"

namespace veldorin::art {

std::vector<std::uint8_t> icon_rgba(int size) {
  if (auto art = pixel_art_icon(size)) return *art;
  return drawn_icon(size);
}

bool write_icons(const std::string& dir) {
  for (const int size : ICON_SIZES_PX) {
    const std::string side = std::to_string(size);
    const auto folder = std::filesystem::path(dir) / (side + "x" + side) / "apps";
    std::error_code error;
    // A folder that already exists sets no error, so a second run gets past this step.
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    if (!png::write_rgba_png((folder / "veldorin.png").string(), size, size, icon_rgba(size))) {
      // Stopping at 48, say, leaves the 16 and 32 icons on disk.
      return false;
    }
  }
  return true;
}

}  // namespace veldorin::art
