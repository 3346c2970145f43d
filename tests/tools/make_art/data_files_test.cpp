// The five data files as the build leaves them in the data folder, read the way the show reads
// them: picture files behind their 7-byte header, palette files behind 6 skipped bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colour_map.h"
#include "evening_palettes.h"
#include "landscape_picture.h"
#include "light_string_table.h"
#include "shapes.h"
#include "support/program_command.h"
#include "village_picture.h"

namespace veldorin::art {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const char* const kFileNames[] = {"VELD1.GFX", "VELD2.GFX", "VELDV1.PAL", "VELDV2.PAL",
                                  "VELDV3.PAL"};

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
Bytes data_file(const std::string& name) {
  return read_file(fs::path(VELDORIN_DATA_DIR) / name);
}

int u16(const Bytes& b, std::size_t at) {
  return b.at(at) | (b.at(at + 1) << 8);
}
int s16(const Bytes& b, std::size_t at) {
  return static_cast<std::int16_t>(u16(b, at));
}

// The data of a picture file: its length field says how much follows the header.
Bytes picture_data(const Bytes& file) {
  EXPECT_GE(file.size(), 7u);
  if (file.size() < 7) return {};
  EXPECT_EQ(file[0], 0xFD);
  const auto n = static_cast<std::size_t>(u16(file, 5));
  EXPECT_EQ(file.size(), 7 + n) << "nothing should trail the data";
  return Bytes(file.begin() + 7,
               file.begin() + 7 + static_cast<long>(std::min(n, file.size() - 7)));
}

struct Band {
  // Screen rows 50..149 after the scroll, or -1 where nothing was placed.
  std::array<std::array<int, 320>, 100> px;
  Band() {
    for (auto& row : px) row.fill(-1);
  }
  int& at(int x, int y) { return px.at(y - 50).at(x); }
};

// Places a block with its stored row 0 on screen row 149 and each further row one higher, as
// the show's upward window does.
void place_bottom_up(Band& band, const Bytes& data, std::size_t at, int left) {
  const int width = u16(data, at) / 8, height = u16(data, at + 2);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      band.at(left + col, 149 - row) =
          data.at(at + 4 + static_cast<std::size_t>(row * width + col));
}

TEST(DataFiles, FirstPictureIsOneBlockThatFitsTheBandAndItsArray) {
  const Bytes data = picture_data(data_file("VELD1.GFX"));
  ASSERT_GE(data.size(), 4u);
  const int width_bits = u16(data, 0), height = u16(data, 2);
  EXPECT_EQ(width_bits % 8, 0);
  EXPECT_LE(width_bits / 8, 320);
  EXPECT_LE(height, 100);
  EXPECT_EQ(data.size(), 4u + static_cast<std::size_t>(width_bits / 8 * height));
  EXPECT_LE(data.size(), 32002u);  // scene_image holds 16001 elements
}

TEST(DataFiles, SecondPictureIsExactly160StripsOfTwoByHundred) {
  const Bytes data = picture_data(data_file("VELD2.GFX"));
  ASSERT_EQ(data.size(), 32640u);
  for (int k = 0; k < 160; ++k) {
    EXPECT_EQ(u16(data, 204 * k), 16) << "strip " << k;
    EXPECT_EQ(u16(data, 204 * k + 2), 100) << "strip " << k;
  }
}

TEST(DataFiles, PalettesHold256ColoursOf6BitsWithBlackFirst) {
  for (const char* name : {"VELDV1.PAL", "VELDV2.PAL", "VELDV3.PAL"}) {
    const Bytes file = data_file(name);
    ASSERT_EQ(file.size(), 1542u) << name;
    for (std::size_t i = 0; i < 768; ++i) {
      const int v = s16(file, 6 + 2 * i);
      EXPECT_TRUE(v >= 0 && v <= 63) << name << " component " << i << " is " << v;
    }
    EXPECT_EQ(s16(file, 6), 0) << name;
    EXPECT_EQ(s16(file, 8), 0) << name;
    EXPECT_EQ(s16(file, 10), 0) << name;
  }
}

// Both pictures as the screen shows them: the first placed at once, the second once the
// scroll has put strip k on columns 318 - 2k and 319 - 2k.
Band first_on_screen() {
  Band band;
  place_bottom_up(band, picture_data(data_file("VELD1.GFX")), 0, 0);
  return band;
}
Band second_on_screen() {
  Band band;
  const Bytes data = picture_data(data_file("VELD2.GFX"));
  for (int k = 0; k < 160; ++k)
    place_bottom_up(band, data, 204 * static_cast<std::size_t>(k), 318 - 2 * k);
  return band;
}

TEST(DataFiles, PicturesLeaveTheLampAndCaptionColoursFree) {
  Band first = first_on_screen(), second = second_on_screen();
  for (int y = 50; y <= 149; ++y) {
    for (int x = 0; x < 320; ++x) {
      for (int c : {first.at(x, y), second.at(x, y)}) {
        EXPECT_FALSE(c >= 176 && c <= 211) << "colour " << c << " at " << x << "," << y;
        EXPECT_NE(c, 255) << "at " << x << "," << y;
      }
      // Colour 0 stays black through every fade, the white-out too, so the pictures use it
      // only where the touch-up after the scroll turns it into colour 7.
      EXPECT_NE(first.at(x, y), 0) << "first picture at " << x << "," << y;
      if (x < 250) {
        EXPECT_NE(second.at(x, y), 0) << "second picture at " << x << "," << y;
      }
    }
  }
}

TEST(DataFiles, ScrolledInPicturesShowEveryPixelWhereItWasDrawn) {
  Band first = first_on_screen(), second = second_on_screen();
  const Canvas landscape = draw_landscape(), village = draw_village();
  int mismatches = 0;
  for (int y = 50; y <= 149; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (second.at(x, y) != village.at(x, y)) ++mismatches;
      const int drawn = landscape.contains(x, y) ? landscape.at(x, y) : -1;
      if (first.at(x, y) != drawn) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// While the panorama scrolls, the band shows strips at the left and the first picture's columns
// 0 to 317 - 2f pushed right; its top row must be painted wherever either lies, or the sky
// shows a black step where the pictures meet.
TEST(DataFiles, TheBandIsPaintedToItsTopRowOnEveryScrollFrame) {
  Band first = first_on_screen(), second = second_on_screen();
  for (int y : {50, 51, 149}) {
    for (int x = 0; x <= 317; ++x) {
      EXPECT_NE(first.at(x, y), -1) << "first picture at " << x << "," << y;
      EXPECT_NE(first.at(x, y), 0) << "first picture at " << x << "," << y;
    }
    for (int x = 0; x < 320; ++x) EXPECT_NE(second.at(x, y), -1) << x << "," << y;
  }
}

TEST(DataFiles, EveryLightStringHangsOnSomethingBuilt) {
  Band band = second_on_screen();
  auto open_sky = [](int c) {
    return (c >= ink::kSky[0] && c <= ink::kSky.last()) ||
           (c >= ink::kStarBright[0] && c <= ink::kMoon[5]);
  };
  for (const LightString& s : kLightStrings) {
    for (const Point& p : line_pixels({s.x1, s.y1}, {s.x2, s.y2})) {
      EXPECT_FALSE(open_sky(band.at(p.x, p.y)))
          << "string from " << s.x1 << "," << s.y1 << " to " << s.x2 << "," << s.y2
          << " crosses the sky at " << p.x << "," << p.y;
    }
  }
}

// The strands on the houses are nailed to something dark: an unlit lamp must read as wire on
// wood, and no strand may hide a lit window or the light of a door.
TEST(DataFiles, HouseStrandsLieOnWoodBrickOrFirAndCoverNoWindow) {
  Band band = second_on_screen();
  auto in = [](int c, const Ramp& r) { return c >= r.first && c < r.first + r.count; };
  for (const LightString& s : kLightStrings) {
    if (s.colour >= 196) continue;  // the tree's lamps hang in its boughs
    std::vector<Point> reach = line_pixels({s.x1, s.y1}, {s.x2, s.y2});
    if (s.beam) {
      for (const Point& d : {Point{-1, 0}, Point{1, 0}, Point{0, -1}, Point{0, 1}}) {
        for (const Point& p : line_pixels({s.x1 + d.x, s.y1 + d.y}, {s.x2 + d.x, s.y2 + d.y}))
          reach.push_back(p);
      }
    }
    for (const Point& p : reach) {
      const int c = band.at(p.x, p.y);
      const bool window = in(c, ink::kWindowDusk) || in(c, ink::kWindowNight) ||
                          in(c, ink::kWindowLate) || in(c, ink::kLantern);
      const bool carrier = in(c, ink::kWood) || in(c, ink::kBrick) || in(c, ink::kFir) ||
                           in(c, ink::kSlate) || c == ink::kInk || c == ink::kCoal;
      EXPECT_FALSE(window) << "string from " << s.x1 << "," << s.y1 << " covers a window at " << p.x
                           << "," << p.y;
      EXPECT_TRUE(carrier) << "string from " << s.x1 << "," << s.y1 << " lies on colour " << c
                           << " at " << p.x << "," << p.y;
    }
  }
}

TEST(DataFiles, MakingThemAgainGivesTheSameBytes) {
  const fs::path scratch =
      fs::temp_directory_path() / ("make_art_test_" + std::to_string(::getpid()));
  for (const char* run : {"a", "b"}) {
    std::string command;
    for (const std::string& word :
         testing::program_command(MAKE_ART_PATH, {(scratch / run).string()})) {
      command += "\"" + word + "\" ";
    }
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  for (const char* name : kFileNames) {
    const Bytes a = read_file(scratch / "a" / name), b = read_file(scratch / "b" / name);
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, b) << name;
    EXPECT_EQ(a, data_file(name)) << name << " differs from the build's copy";
  }
  fs::remove_all(scratch);
}

// The evening deepens in the materials, not only in the sky: from set to set the snow, the roofs'
// snow and the walls lose light and lean toward blue, while the windows lit from dusk grow
// brighter, and the warm band low in the dusk sky is gone at night.
TEST(EveningPalettes, TheNightDeepensWhileTheWindowsBrighten) {
  auto light = [](Rgb c) { return c.r * 3 + c.g * 6 + c.b; };
  auto warmth = [](Rgb c) { return c.r - c.b; };
  const Palette sets[] = {evening_palette(Hour::dusk), evening_palette(Hour::night),
                          evening_palette(Hour::late)};
  const std::pair<const char*, std::uint8_t> darkening[] = {
      {"moonlit snow", ink::kSnow.last()}, {"snow in shade", ink::kSnow[6]},
      {"red wall", ink::kRedWall[4]},      {"ochre wall", ink::kOchreWall[4]},
      {"blue wall", ink::kBlueWall[4]},    {"lit mountain snow", ink::kFarHills[3]}};
  for (int i = 0; i < 2; ++i) {
    const Palette &before = sets[i], &after = sets[i + 1];
    for (const auto& [name, index] : darkening) {
      EXPECT_LT(light(after[index]), light(before[index])) << name << " after set " << i + 1;
      EXPECT_LE(warmth(after[index]), warmth(before[index])) << name << " after set " << i + 1;
    }
    for (int level : {ink::kGlass, ink::kGlassBright}) {
      const std::uint8_t glass = ink::kWindowDusk[level];
      EXPECT_GT(light(after[glass]), light(before[glass])) << "window after set " << i + 1;
    }
  }
  const std::uint8_t low_sky = ink::kSky[ink::kSky.count - 4];
  EXPECT_GT(warmth(sets[0][low_sky]), 10) << "the afterglow at dusk";
  EXPECT_LT(warmth(sets[1][low_sky]), 0) << "no afterglow at night";
  EXPECT_LT(warmth(sets[2][low_sky]), 0) << "no afterglow in the deep night";
}

TEST(EveningPalettes, DarkWindowsThrowNoLightAndLitOnesStayLit) {
  struct Case {
    Hour hour;
    bool dusk_lit, night_lit, late_lit;
  };
  const Case cases[] = {{Hour::dusk, true, false, false},
                        {Hour::night, true, true, false},
                        {Hour::late, true, true, true}};
  for (const Case& c : cases) {
    const Palette p = evening_palette(c.hour);
    const Rgb shadow = p[ink::kSnow[ink::kHouseShadowSnowLevel]];
    const std::pair<Ramp, bool> groups[] = {{ink::kWindowDusk, c.dusk_lit},
                                            {ink::kWindowNight, c.night_lit},
                                            {ink::kWindowLate, c.late_lit}};
    for (const auto& [ramp, lit] : groups) {
      const Rgb glow = p[ramp[ink::kSnowGlowStrong]], faint = p[ramp[ink::kSnowGlowWeak]];
      const Rgb glass = p[ramp[ink::kGlass]];
      SCOPED_TRACE(static_cast<int>(c.hour) * 1000 + ramp.first);
      // A dark window's pool of light on the snow must vanish into the shadow it lies in.
      EXPECT_EQ(glow == shadow && faint == shadow, !lit);
      // Lit glass is warm: more red than blue.
      EXPECT_EQ(glass.r > glass.b, lit);
    }
  }
}

}  // namespace
}  // namespace veldorin::art
