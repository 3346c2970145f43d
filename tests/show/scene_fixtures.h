// Small scene files written by the tests into a folder of their own, removed afterwards.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "show/palette_set.h"

namespace veldorin::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veldorin-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

inline void append_le16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// A palette file: six bytes the reader skips, then r, g, b of every entry.
inline std::vector<std::uint8_t> palette_file_bytes(const PaletteSet& set,
                                                    std::uint8_t skipped = 0xAA) {
  std::vector<std::uint8_t> out(6, skipped);
  for (const RgbEntry& e : set) {
    append_le16(out, e.r);
    append_le16(out, e.g);
    append_le16(out, e.b);
  }
  return out;
}

// A picture file: marker, segment, offset, length, then the data.
inline std::vector<std::uint8_t> picture_file_bytes(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out{0xFD};
  append_le16(out, 0xA000);
  append_le16(out, 0);
  append_le16(out, static_cast<int>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// An image block of w x h pixels; pixel(column, stored_row) gives each colour index.
template <typename Pixel>
std::vector<std::uint8_t> block_bytes(int w, int h, Pixel pixel) {
  std::vector<std::uint8_t> out;
  append_le16(out, w * 8);
  append_le16(out, h);
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) out.push_back(pixel(column, row));
  }
  return out;
}

}  // namespace veldorin::testing
