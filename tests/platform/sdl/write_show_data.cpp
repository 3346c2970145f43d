// Writes the five data files into a folder for a run of the live show: a red band of rows 50 to
// 149 on a black screen, the same through every palette, so that a screenshot taken any time after
// the fade-in shows it.
#include <cstdio>
#include <filesystem>

#include "support/fixtures.h"

int main(int argc, char** argv) {
  using namespace veldorin::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  constexpr int BAND = 1;
  write_bytes(dir / "VELD1.GFX",
              picture_file(image_block(319, 100, [](int, int) { return BAND; })));
  std::vector<std::uint8_t> strips;
  for (int k = 0; k < 160; ++k) {
    const auto strip = image_block(2, 100, [](int, int) { return BAND; });
    strips.insert(strips.end(), strip.begin(), strip.end());
  }
  write_bytes(dir / "VELD2.GFX", picture_file(strips));
  struct Rgb {
    int r, g, b;
  };
  const auto red_but_black = [](int i) { return i == 0 ? Rgb{0, 0, 0} : Rgb{63, 0, 0}; };
  for (const char* name : {"VELDV1.PAL", "VELDV2.PAL", "VELDV3.PAL"}) {
    write_bytes(dir / name, palette_file(red_but_black));
  }
  return 0;
}
