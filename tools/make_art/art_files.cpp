/*
 * Packs drawn canvases and palettes into byte vectors. make_data_files draws both pictures once,
 * image_block or strip_blocks lays out the pixels, and picture_file puts the header in front,
 * while palettes need only palette_file. Numbers wider than a byte go through put16, which alone
 * decides their byte order.
 */
#include "art_files.h"

#include "landscape_picture.h"
#include "scene_layout.h"
#include "village_picture.h"

namespace veldorin::art {

namespace {
// Low byte first, low 16 bits only: 0x1234 gives 34 12, and -1 gives FF FF.
void put16(Bytes& out, int value) {
  const auto v = static_cast<std::uint16_t>(value);
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
}  // namespace

Bytes picture_file(const Bytes& data) {
  Bytes out;
  out.push_back(0xFD);
  put16(out, 0);
  put16(out, 0);
  // The length field has 16 bits, so it can describe at most 65535 bytes of data.
  put16(out, static_cast<int>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes image_block(const Canvas& canvas, int left, int width) {
  Bytes out;
  put16(out, width * 8);
  put16(out, canvas.height());
  for (int y = canvas.bottom(); y >= canvas.top(); --y) {
    for (int x = left; x < left + width; ++x) out.push_back(canvas.at(x, y));
  }
  return out;
}

Bytes strip_blocks(const Canvas& band) {
  Bytes out;
  for (int k = 0; k < kStripCount; ++k) {
    // Going through image_block gives each strip its own four-byte size header.
    const Bytes strip = image_block(band, kScreenWidth - kStripWidth * (k + 1), kStripWidth);
    out.insert(out.end(), strip.begin(), strip.end());
  }
  return out;
}

Bytes palette_file(const Palette& palette) {
  Bytes out(6, 0);
  for (const Rgb& c : palette) {
    put16(out, c.r);
    put16(out, c.g);
    put16(out, c.b);
  }
  return out;
}

std::vector<DataFile> make_data_files() {
  const Canvas landscape = draw_landscape();
  const Canvas village = draw_village();
  return {
      {"VELD1.GFX", picture_file(image_block(landscape, 0, landscape.width()))},
      {"VELD2.GFX", picture_file(strip_blocks(village))},
      {"VELDV1.PAL", palette_file(evening_palette(Hour::dusk))},
      {"VELDV2.PAL", palette_file(evening_palette(Hour::night))},
      {"VELDV3.PAL", palette_file(evening_palette(Hour::late))},
  };
}

}  // namespace veldorin::art
