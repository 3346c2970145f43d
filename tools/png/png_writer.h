// Writes 8-bit RGB and RGBA pictures, and pictures of colour indexes with their palette, as PNG
// files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace veldorin::png {

// rgb holds width * height * 3 bytes, row by row from the top. False when the file cannot be
// written.
bool write_png(const std::string& path, int width, int height,
               const std::vector<std::uint8_t>& rgb);

// rgba holds width * height * 4 bytes, row by row from the top, alpha not premultiplied. False
// when the file cannot be written.
bool write_rgba_png(const std::string& path, int width, int height,
                    const std::vector<std::uint8_t>& rgba);

// indexes holds width * height colour numbers, row by row from the top; palette the 256 colours
// as red, green, blue bytes. Exact and small for a picture of few colours. `fast` trades a little
// size for speed (many pictures in a row). False when the file cannot be written.
bool write_indexed_png(const std::string& path, int width, int height,
                       const std::vector<std::uint8_t>& indexes,
                       const std::array<std::uint8_t, 256 * 3>& palette, bool fast = false);

// The same pictures as the bytes of a PNG file, for a caller that writes them itself. False with
// the library's message in `error` when the picture cannot be made; the library writes nothing
// of its own anywhere.
bool encode_png(int width, int height, const std::vector<std::uint8_t>& rgb,
                std::vector<std::uint8_t>& out, std::string& error);
bool encode_rgba_png(int width, int height, const std::vector<std::uint8_t>& rgba,
                     std::vector<std::uint8_t>& out, std::string& error);
bool encode_indexed_png(int width, int height, const std::vector<std::uint8_t>& indexes,
                        const std::array<std::uint8_t, 256 * 3>& palette, bool fast,
                        std::vector<std::uint8_t>& out, std::string& error);

}  // namespace veldorin::png
