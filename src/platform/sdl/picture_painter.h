// Draws the screen, through its colour registers, straight into a window's memory at the size of
// the picture: each picture row is one screen row, or two neighbouring ones blended (sharp_taps.h),
// laid out once per picture size, and only the rows whose look changed are drawn.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/sdl/changed_rows.h"
#include "platform/sdl/sharp_taps.h"

namespace veldorin::platform {

// A pixel format of 32 bits with 8 for each of red, green and blue, at the given shifts; `fill`
// holds the bits set in every pixel (a fully opaque alpha, where the format has one).
struct PixelFormat32 {
  int red_shift = 16;
  int green_shift = 8;
  int blue_shift = 0;
  std::uint32_t fill = 0xFF000000u;
};

using PixelColours = std::array<std::uint32_t, 256>;

// The 256 colour registers as pixels of `format`, each 6-bit component expanded to 8 bits.
PixelColours colours_in(const ColourRegisterValues& registers, const PixelFormat32& format);

// Picture rows first .. first + count - 1.
struct RowSpan {
  int first = 0;
  int count = 0;
};

class PicturePainter {
 public:
  // The picture's size in output pixels.
  void lay_out(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  // Draws every picture row that shows one of `rows` of `pixels` (320 x 200 indexes) into
  // `target`, the picture's top-left pixel, with rows `pitch_bytes` apart. Returns the runs of
  // picture rows drawn, top first.
  std::vector<RowSpan> paint(const std::uint8_t* pixels, const PixelColours& colours,
                             const ScreenRows& rows, std::uint8_t* target, int pitch_bytes);

 private:
  // Screen row `y` at the picture's width, for the paint under way. The two rows drawn last are
  // kept: the picture rows go down the screen, and a blended one needs the two screen rows it
  // falls between.
  const std::uint32_t* wide_row(const std::uint8_t* pixels, const PixelColours& colours, int y);
  void widen(const std::uint8_t* from, const PixelColours& colours, std::uint32_t* to) const;

  int width_ = 0;
  int height_ = 0;
  int column_factor_ = 0;  // whole number of pixels per screen column, or 0: blended columns
  std::vector<AxisTap> column_taps_;
  std::vector<AxisTap> row_taps_;
  struct WideRow {
    int screen_row = -1;
    std::vector<std::uint32_t> pixels;
  };
  std::array<WideRow, 2> wide_;
  int last_wide_ = 0;
  // Each colour four times over, for widening by a whole factor of up to four with one store of
  // 16 bytes a screen pixel.
  std::array<std::array<std::uint32_t, 4>, 256> spread_{};
};

}  // namespace veldorin::platform
