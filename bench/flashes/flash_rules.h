// The photosensitivity guideline's general-flash and red-flash rules (WCAG 2.3.1, three flashes
// or below the threshold), measured over a sequence of pictures.
//
// A general flash is a pair of opposing changes of relative luminance, each by 0.10 or more of
// the greatest relative luminance (1.0), where the darker of the two states is below 0.80. A red
// flash is a pair of opposing changes to or from a saturated red, R / (R + G + B) >= 0.8 in
// linear light, by more than 0.2 in the CIE 1976 u'v' chromaticity diagram. Content passes while
// no more than three flashes of either kind fall in any one second, or while what flashes more
// often covers less than 0.006 steradian (a quarter) of any 10-degree visual field.
//
// The viewing: the pictures fill a 4:3 screen seen at the guideline's typical distance, where a
// 10-degree field is 341 x 256 pixels of a 1024 x 768 screen, a third of its width and height; a
// 15 to 17 inch screen 22 to 26 inches away.
//
// Each picture point is followed on its own: a change counts once it has reached its size from
// the last turning point, the turning points following the luminance further while it moves on
// the same way. The area is then taken as every point that flashes more than three times in the
// second, concurrently or not: a bound from above of the area that flashes together.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace veldorin::flashes {

inline constexpr double LUMINANCE_CHANGE = 0.10;
inline constexpr double DARKER_BELOW = 0.80;
inline constexpr double RED_SHARE = 0.8;
inline constexpr double RED_CHROMATICITY_CHANGE = 0.2;
inline constexpr int MOST_FLASHES_A_SECOND = 3;
inline constexpr double FIELD_SHARE = 0.25;  // 0.006 sr of a 10-degree field

// Relative luminance of an 8-bit sRGB colour, 0 (black) to 1 (white).
double relative_luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The colour's red makes R / (R + G + B) >= 0.8 in linear light.
bool saturated_red(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// CIE 1976 u', v' of an 8-bit sRGB colour; black takes the white point's (D65).
std::array<double, 2> chromaticity(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Figures of one second of pictures, for one kind of flash.
struct SecondFigures {
  int most_flashes = 0;         // at the point that flashes most often (transitions / 2)
  double flashing_share = 0;    // of the screen: points with a flash at all
  double over_limit_share = 0;  // of the screen: points with more than three flashes
  double over_limit_field = 0;  // the most of one field the latter cover
  int large_area_flashes = 0;   // flashes of at least a quarter of some field
  bool exceeds() const { return over_limit_field >= FIELD_SHARE; }
};

struct Second {
  std::int64_t first_picture;  // the window is this picture and the next ones within one second
  SecondFigures general;
  SecondFigures red;
};

class FlashMeter {
 public:
  // Pictures of `width` x `height` points at `rate_hz` pictures a second.
  FlashMeter(int width, int height, double rate_hz);

  // The next picture, width * height * 3 bytes of 8-bit red, green, blue, row by row.
  void add_picture(const std::uint8_t* rgb);

  // The figures of every one-second window of pictures, one starting at each picture (at least
  // one window, however short the sequence).
  std::vector<Second> seconds() const;

  int field_width() const { return field_width_; }
  int field_height() const { return field_height_; }
  std::int64_t pictures() const { return pictures_; }
  int window_pictures() const { return window_; }

 private:
  struct Point {
    float extreme = 0;          // the last turning point, followed on while the change goes on
    float low = 0, high = 0;    // before the first change: the darkest and the lightest yet
    std::int8_t direction = 0;  // of the last change counted: +1 lighter, -1 darker, 0 none yet
    float u = 0, v = 0;         // the red rule's last state
    bool red = false;
  };
  // The points that changed at each picture, for one kind of flash.
  using Changes = std::vector<std::vector<std::int32_t>>;

  SecondFigures figures(const std::vector<std::uint16_t>& counts) const;
  double most_in_a_field(const std::vector<std::uint16_t>& counts, int at_least) const;

  int width_, height_;
  int window_;
  int field_width_, field_height_;
  std::int64_t pictures_ = 0;
  std::vector<Point> points_;
  std::vector<std::uint8_t> previous_;  // the last picture
  Changes general_, red_;
};

}  // namespace veldorin::flashes
