// The flash rules on sequences of pictures made for them: what counts as a general flash and as
// a red flash, how often, and over how much of a 10-degree field.
#include "flash_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace veldorin::flashes {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

constexpr Rgb BLACK{0, 0, 0}, WHITE{255, 255, 255}, RED{255, 0, 0};
// Greys of relative luminance 0.85 and 0.21 (red's own), and two 0.05 apart.
constexpr Rgb LIGHT_GREY{237, 237, 237}, RED_GREY{127, 127, 127};
constexpr Rgb GREY_30{149, 149, 149}, GREY_35{160, 160, 160};

TEST(FlashColours, LuminanceRedAndChromaticityOfKnownColours) {
  EXPECT_DOUBLE_EQ(relative_luminance(0, 0, 0), 0.0);
  EXPECT_NEAR(relative_luminance(255, 255, 255), 1.0, 1e-12);
  EXPECT_NEAR(relative_luminance(255, 0, 0), 0.2126, 1e-12);
  EXPECT_NEAR(relative_luminance(0, 255, 0), 0.7152, 1e-12);
  EXPECT_NEAR(relative_luminance(128, 128, 128), 0.2158605, 1e-6);
  EXPECT_NEAR(relative_luminance(LIGHT_GREY[0], LIGHT_GREY[1], LIGHT_GREY[2]), 0.846, 0.005);
  EXPECT_NEAR(relative_luminance(RED_GREY[0], RED_GREY[1], RED_GREY[2]), 0.2126, 0.003);

  EXPECT_TRUE(saturated_red(255, 0, 0));
  EXPECT_TRUE(saturated_red(40, 0, 0));      // however dark
  EXPECT_TRUE(saturated_red(255, 60, 60));   // 0.045 of the light in green and in blue each
  EXPECT_TRUE(saturated_red(255, 110, 0));   // a red orange: 0.155 of the light in green
  EXPECT_FALSE(saturated_red(255, 165, 0));  // orange
  EXPECT_FALSE(saturated_red(0, 0, 0));
  EXPECT_FALSE(saturated_red(255, 255, 255));

  const auto white = chromaticity(255, 255, 255), red = chromaticity(255, 0, 0);
  EXPECT_NEAR(white[0], 0.1978, 0.0005);
  EXPECT_NEAR(white[1], 0.4683, 0.0005);
  EXPECT_NEAR(red[0], 0.4507, 0.0005);
  EXPECT_NEAR(red[1], 0.5229, 0.0005);
  EXPECT_EQ(chromaticity(0, 0, 0), white) << "black takes the white point";
}

// Pictures of 96 x 60 points, whose 10-degree field is 32 x 20.
constexpr int WIDTH = 96, HEIGHT = 60;

struct Sequence {
  const char* name;
  double rate_hz;
  int pictures;
  // The colour of point (x, y) in picture n.
  std::function<Rgb(int n, int x, int y)> colour;
  int general_most, red_most;         // flashes in the worst second at the busiest point
  bool general_exceeds, red_exceeds;  // more than three, over a quarter of a field
  int large_area;                     // general flashes over a quarter of some field
  friend void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }
};

// Two colours, switching every `every` pictures, in a rectangle; black around it.
std::function<Rgb(int, int, int)> blink(Rgb a, Rgb b, int every, int x0, int y0, int w, int h) {
  return [=](int n, int x, int y) {
    if (x < x0 || x >= x0 + w || y < y0 || y >= y0 + h) return BLACK;
    return (n / every) % 2 == 0 ? a : b;
  };
}

class FlashSequences : public ::testing::TestWithParam<Sequence> {};

TEST_P(FlashSequences, CountAndAreaAsTheRulesHaveThem) {
  const Sequence& s = GetParam();
  FlashMeter meter(WIDTH, HEIGHT, s.rate_hz);
  ASSERT_EQ(meter.field_width(), 32);
  ASSERT_EQ(meter.field_height(), 20);
  std::vector<std::uint8_t> picture(WIDTH * HEIGHT * 3);
  for (int n = 0; n < s.pictures; ++n) {
    for (int y = 0; y < HEIGHT; ++y) {
      for (int x = 0; x < WIDTH; ++x) {
        const Rgb c = s.colour(n, x, y);
        std::copy(c.begin(), c.end(), picture.begin() + (y * WIDTH + x) * 3);
      }
    }
    meter.add_picture(picture.data());
  }
  const auto seconds = meter.seconds();
  ASSERT_FALSE(seconds.empty());
  auto most = [&](auto key) {
    return key(*std::max_element(seconds.begin(), seconds.end(),
                                 [&](const auto& a, const auto& b) { return key(a) < key(b); }));
  };
  EXPECT_EQ(most([](const Second& x) { return x.general.most_flashes; }), s.general_most);
  EXPECT_EQ(most([](const Second& x) { return x.red.most_flashes; }), s.red_most);
  EXPECT_EQ(most([](const Second& x) { return x.general.exceeds(); }), s.general_exceeds);
  EXPECT_EQ(most([](const Second& x) { return x.red.exceeds(); }), s.red_exceeds);
  EXPECT_EQ(most([](const Second& x) { return x.general.large_area_flashes; }), s.large_area);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FlashSequences,
    ::testing::Values(
        // A whole field black and white, 8 changes a second: 4 flashes, over the limit.
        Sequence{"field_4hz", 64, 192, blink(WHITE, BLACK, 8, 10, 10, 32, 20), 4, 0, true, false,
                 4},
        // Three flashes a second are allowed, over any area.
        Sequence{"screen_3hz", 60, 180, blink(WHITE, BLACK, 10, 0, 0, WIDTH, HEIGHT), 3, 0, false,
                 false, 3},
        // A quarter of a field is the threshold: 16 x 10 points of 32 x 20 exceed, 16 x 9 do not.
        Sequence{"quarter_field", 60, 120, blink(WHITE, BLACK, 3, 40, 20, 16, 10), 10, 0, true,
                 false, 10},
        Sequence{"under_a_quarter", 60, 120, blink(WHITE, BLACK, 3, 40, 20, 16, 9), 10, 0, false,
                 false, 0},
        // Fast but small: ten flashes a second of a spot are below the threshold.
        Sequence{"small_spot", 60, 120, blink(WHITE, BLACK, 3, 5, 5, 4, 4), 10, 0, false, false, 0},
        // The darker state at 0.85 is no flash, however large and fast.
        Sequence{"bright_flicker", 60, 120, blink(WHITE, LIGHT_GREY, 3, 0, 0, WIDTH, HEIGHT), 0, 0,
                 false, false, 0},
        // Changes of 0.05 are below the 0.10 a change needs.
        Sequence{"small_changes", 60, 120, blink(GREY_30, GREY_35, 3, 0, 0, WIDTH, HEIGHT), 0, 0,
                 false, false, 0},
        // Red on black flashes by both rules.
        Sequence{"red_on_black", 60, 120, blink(RED, BLACK, 6, 0, 0, WIDTH, HEIGHT), 5, 5, true,
                 true, 5},
        // Red and a grey as light: no change of luminance, only the red rule.
        Sequence{"red_on_grey", 60, 120, blink(RED, RED_GREY, 6, 0, 0, WIDTH, HEIGHT), 0, 5, false,
                 true, 0},
        // A smooth wave of 0.2 to 0.8 four times a second: each step is small, each swing large.
        Sequence{"smooth_wave", 60, 180,
                 [](int n, int, int) {
                   const double level = 0.5 + 0.3 * std::sin(2 * 3.14159265358979 * 4 * n / 60.0);
                   const auto v = static_cast<std::uint8_t>(std::lround(255 * level));
                   return Rgb{v, v, v};
                 },
                 4, 0, true, false, 4},
        // A white-out: a fade to white over half a second, then black at once, is one flash.
        Sequence{
            "fade_and_cut", 60, 120,
            [](int n, int, int) {
              const auto v = static_cast<std::uint8_t>(n < 30 ? 255 * n / 30 : n < 60 ? 255 : 0);
              return Rgb{v, v, v};
            },
            1, 0, false, false, 1}),
    [](const auto& test) { return std::string(test.param.name); });

// A second is the pictures within one second of the first: 71 at the display's 70.086 a second,
// so that 4 flashes spread over 70 picture times still fall in one window.
TEST(FlashWindows, OneSecondHoldsTheChangesOfEveryPictureWithinIt) {
  FlashMeter meter(WIDTH, HEIGHT, 25175000.0 / 359200.0);
  EXPECT_EQ(meter.window_pictures(), 71);
  std::vector<std::uint8_t> picture(WIDTH * HEIGHT * 3, 0);
  // Changes at pictures 1, 10, 20, ..., 70: eight changes, the last 69 picture times after the
  // first.
  for (int n = 0; n <= 71; ++n) {
    const bool light = n >= 1 && ((n < 10) || (n / 10) % 2 == 0);
    std::fill(picture.begin(), picture.end(), light ? 255 : 0);
    meter.add_picture(picture.data());
  }
  const auto seconds = meter.seconds();
  ASSERT_EQ(seconds.size(), 2u);  // from picture 0 and from picture 1
  EXPECT_EQ(seconds[0].general.most_flashes, 4);
  EXPECT_TRUE(seconds[0].general.exceeds());
  EXPECT_EQ(seconds[1].general.most_flashes, 4);
}

}  // namespace
}  // namespace veldorin::flashes
