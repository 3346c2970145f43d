// Small data files for end-to-end runs: valid pictures and palettes, not the real art.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace veldorin::testing {

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void put16(std::vector<std::uint8_t>& v, unsigned value) {
  v.push_back(static_cast<std::uint8_t>(value & 0xFF));
  v.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// A picture file: marker, segment, offset, length, then the data.
inline std::vector<std::uint8_t> picture_file(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> file{0xFD};
  put16(file, 0xA000);
  put16(file, 0);
  put16(file, static_cast<unsigned>(data.size()));
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// An image block of w x h pixels whose pixel (column c, stored row r) is colour(c, r).
template <typename Colour>
std::vector<std::uint8_t> image_block(int w, int h, Colour colour) {
  std::vector<std::uint8_t> block;
  put16(block, static_cast<unsigned>(w * 8));
  put16(block, static_cast<unsigned>(h));
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) block.push_back(static_cast<std::uint8_t>(colour(c, r)));
  }
  return block;
}

// A palette file: 6 header bytes, then 256 entries of r, g, b as signed 16-bit little-endian.
template <typename Entry>
std::vector<std::uint8_t> palette_file(Entry entry) {
  std::vector<std::uint8_t> file(6, 0x55);
  for (int i = 0; i < 256; ++i) {
    const auto [r, g, b] = entry(i);
    put16(file, static_cast<unsigned>(r));
    put16(file, static_cast<unsigned>(g));
    put16(file, static_cast<unsigned>(b));
  }
  return file;
}

// The five data files the show reads, small and valid: a first picture of 320 x 99 pixels, 160
// strips of 2 x 100, and three palettes.
inline void write_minimal_data(const std::filesystem::path& dir) {
  write_bytes(dir / "VELD1.GFX",
              picture_file(image_block(320, 99, [](int c, int r) { return 1 + (c + r) % 100; })));
  std::vector<std::uint8_t> strips;
  for (int k = 0; k < 160; ++k) {
    const auto strip = image_block(2, 100, [k](int, int r) { return 101 + (k + r) % 70; });
    strips.insert(strips.end(), strip.begin(), strip.end());
  }
  write_bytes(dir / "VELD2.GFX", picture_file(strips));
  struct Rgb {
    int r, g, b;
  };
  write_bytes(dir / "VELDV1.PAL", palette_file([](int i) { return Rgb{i % 64, 0, 0}; }));
  write_bytes(dir / "VELDV2.PAL", palette_file([](int i) { return Rgb{0, i % 64, 0}; }));
  write_bytes(dir / "VELDV3.PAL", palette_file([](int i) { return Rgb{0, 0, i % 64}; }));
}

}  // namespace veldorin::testing
