// The data files through the show's own loaders and, end to end, on the screen of a show run
// by the render tool: what the viewer sees is what the generator drew.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/blocks.h"
#include "display/int16_array.h"
#include "evening_palettes.h"
#include "landscape_picture.h"
#include "preview.h"
#include "show/palettes.h"
#include "support/render_run.h"
#include "village_picture.h"

namespace veldorin::art {
namespace {

namespace fs = std::filesystem;

std::string data_path(const char* name) {
  return (fs::path(VELDORIN_DATA_DIR) / name).string();
}

TEST(ShowLoaders, ReadThePicturesIntoTheShowsArraysAndThePalettesAsDrawn) {
  // The arrays the show creates for its pictures; a file too long for them would fail here.
  Int16Array scene, strips;
  scene.create(16000);
  strips.create(16319);
  load_image_file(data_path("VELD1.GFX"), scene, 0);
  load_image_file(data_path("VELD2.GFX"), strips, 0);
  EXPECT_EQ(scene.at(0), 319 * 8);
  EXPECT_EQ(scene.at(1), 100);
  for (int k = 0; k < 160; ++k) {
    EXPECT_EQ(strips.at(102 * k), 16) << "strip " << k;
    EXPECT_EQ(strips.at(102 * k + 1), 100) << "strip " << k;
  }
  const std::pair<const char*, Hour> sets[] = {
      {"VELDV1.PAL", Hour::dusk}, {"VELDV2.PAL", Hour::night}, {"VELDV3.PAL", Hour::late}};
  for (const auto& [name, hour] : sets) {
    PaletteSet loaded{};
    load_palette_file(data_path(name), loaded);
    const Palette drawn = evening_palette(hour);
    for (int i = 0; i < 256; ++i) {
      EXPECT_TRUE(loaded[i].r == drawn[i].r && loaded[i].g == drawn[i].g &&
                  loaded[i].b == drawn[i].b)
          << name << " colour " << i;
    }
  }
}

struct Dump {
  std::string bytes;  // 64000 indexes, then 768 register bytes
  bool shows(const Screen& screen) const {
    return bytes.size() == 64000 + 768 &&
           std::equal(screen.begin(), screen.end(), bytes.begin(),
                      [](std::uint8_t a, char b) { return a == static_cast<unsigned char>(b); });
  }
  bool holds(const Palette& p) const {
    if (bytes.size() != 64000 + 768) return false;
    for (int i = 0; i < 256; ++i) {
      const auto at = static_cast<std::size_t>(64000 + 3 * i);
      const Rgb reg{static_cast<unsigned char>(bytes[at]),
                    static_cast<unsigned char>(bytes[at + 1]),
                    static_cast<unsigned char>(bytes[at + 2])};
      if (!(reg == p[i])) return false;
    }
    return true;
  }
};

TEST(SceneOnScreen, TheShowPresentsBothPicturesTheTouchUpAndTheStringsAsDrawn) {
  const fs::path dir = testing::fresh_dir("art-scene");
  // A first run finds when the scenes begin; the pauses after them are still moments.
  const fs::path trace = dir / "trace.jsonl";
  auto run =
      testing::run_render({"--dir", VELDORIN_DATA_DIR, "--trace", trace.string(), "--until", "90"});
  ASSERT_EQ(run.status, 0) << run.err;
  double scroll = -1, touched = -1, strings = -1;
  for (const auto& e : testing::read_trace(trace)) {
    if (e.ev != "scene") continue;
    const double t = std::stod(e.raw("t"));
    if (e.text("name") == "scroll_panorama") scroll = t;
    if (e.text("name") == "touch_up_band") touched = t;
    if (e.text("name") == "draw_light_strings") strings = t;
  }
  ASSERT_GT(scroll, 0);
  ASSERT_GT(touched, scroll);
  ASSERT_GT(strings, touched);
  // In the four-second pause before each: the first picture faded in, the village at rest, the
  // strings just drawn.
  const double moments[] = {scroll - 2, touched + 2, strings + 2};
  std::vector<std::string> args = {"--dir", VELDORIN_DATA_DIR};
  for (int i = 0; i < 3; ++i) {
    args.push_back("--dump");
    args.push_back(std::to_string(moments[i]) + "=" + (dir / ("d" + std::to_string(i))).string());
  }
  run = testing::run_render(args);
  ASSERT_EQ(run.status, 0) << run.err;
  Dump first{testing::read_file(dir / "d0")}, village{testing::read_file(dir / "d1")},
      strung{testing::read_file(dir / "d2")};

  Screen scene = screen_with(draw_village());
  touch_up(scene);
  Screen with_strings = scene;
  draw_light_strings(with_strings);
  Palette late_dark = evening_palette(Hour::late);
  set_lamps(late_dark, Lamps::dark);

  EXPECT_TRUE(first.shows(screen_with(draw_landscape())));
  EXPECT_TRUE(first.holds(evening_palette(Hour::dusk)));
  EXPECT_TRUE(village.shows(scene));
  EXPECT_TRUE(village.holds(evening_palette(Hour::dusk)));
  EXPECT_TRUE(strung.shows(with_strings));
  EXPECT_TRUE(strung.holds(late_dark));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace veldorin::art
