#include "icon_pixel_art.h"

#include <array>
#include <string_view>

#include "icon_colours.h"

namespace veldorin::art {
namespace {

// One letter a pixel: . clear, N the night sky (one colour: a second one would be a band at
// these sizes), w a star of the sky, * the tree's star, G the tree's lit side, D its shaded
// side, r y b the bulbs, T the trunk, S snow, s the snow's shadow at the bottom edge.
constexpr std::array<std::string_view, 16> ART_16 = {
    ".NNNNNNNNNNNNNN.", "NNwNNNN**NNNNNNN", "NNNNNN****NNNwNN", "NNNNNNNGDNNNNNNN",
    "NNNNNNGyDDNNNNNN", "NNNNNGGGDrDNNNNN", "NNNNNNGrDDNNNNNN", "NNNNNGGGDDbNNNNN",
    "NNNNGbGGDyDDNNNN", "NNNNNGGrDDDNNNNN", "NNNNGyGGDDDbNNNN", "NNNGGGrGDDyDDNNN",
    "NNGbGGGGDyDDrDNN", "SSSSSSSTTSSSSSSS", "SSSSSSSSSSSSSSSS", ".ssssssssssssss.",
};

constexpr std::array<std::string_view, 32> ART_32 = {
    "..NNNNNNNNNNNNNNNNNNNNNNNNNNNN..", ".NNNNNNNNNNNNNN**NNNNNNNNNNNNNN.",
    "NNNNNNNNNNNNN******NNNNwNNNNNNNN", "NNNNwNNNNNNNNN****NNNNNNNNNNNNNN",
    "NNNNNNNNNNNNN**NN**NNNNNNNNNNNNN", "NNNNNNNNNNNNNNNGDNNNNNNNNNNNNwNN",
    "NNNNNNNNNNNNNNGGDDNNNNNNNNNNNNNN", "NNNNNNNNNNNNNGGGDDDNNNNNNNwNNNNN",
    "NNNNNNNNNNNNGGrGDDDDNNNNNNNNNNNN", "NNNNNNNNNNNGGGGGDyDDDNNNNNNNNNNN",
    "NNNNNwNNNNGGGbGGDDDDDDNNNNNNNNNN", "NNNNNNNNNNNNGGGGDDDDNNNNNNNNNNNN",
    "NNNNNNNNNNNGGGGGDDDDDNNNNNNNNNNN", "NNNNNNNNNNGyGGGGDDDrDDNNNNNNNNNN",
    "NNNNNNNNNGGGGGrGDDDDDDDNNNNNNNNN", "NNNNNNNNGGGGGGGGDbDDDDDDNNNNNNNN",
    "NNNNNNNGGrGGGGGGDDDDyDDDDNNNNNNN", "NNNNNNNNNNGGGGGGDDDDDDNNNNNNNNNN",
    "NNNNNNNNNGGGGGGGDDDDDDDNNNNNNNNN", "NNNNNNNNGbGGGGGGDDDDyDDDNNNNNNNN",
    "NNNNNNNGGGGGyGGGDDDDDDDDDNNNNNNN", "NNNNNNGGGGGGGGGrDDDDDDDDDDNNNNNN",
    "NNNNNGGGGGGGGGGGDDyDDDDDrDDNNNNN", "NNNNGGGyGGGGGGGGDDDDDbDDDDDDNNNN",
    "NNNNSSSSSSSSSSTTTTSSSSSSSSSSNNNN", "SSSSSSSSSSSSSSTTTTSSSSSSSSSSSSSS",
    "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS", "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS",
    "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS", "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS",
    ".ssssssssssssssssssssssssssssss.", "..ssssssssssssssssssssssssssss..",
};

template <std::size_t N>
std::vector<std::uint8_t> paint(const std::array<std::string_view, N>& art) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(N * N * 4);
  for (const std::string_view row : art) {
    for (const char letter : row) {
      const IconColour c = icon_colour(letter);
      rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    }
  }
  return rgba;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> pixel_art_icon(int size) {
  if (size == 16) return paint(ART_16);
  if (size == 32) return paint(ART_32);
  return std::nullopt;
}

}  // namespace veldorin::art
