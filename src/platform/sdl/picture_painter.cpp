#include "platform/sdl/picture_painter.h"

#include <cstring>

#include "platform/host.h"

namespace veldorin::platform {
namespace {

// Blends two pixels byte by byte, `b` weighing weight / TAP_WEIGHT_ONE: right for any order of
// 8-bit channels. Two channels go at a time, each in 16 bits that hold 255 * 256 without overflow.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = TAP_WEIGHT_ONE - weight;
  const std::uint32_t even = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8;
  const std::uint32_t odd = ((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight;
  return (even & 0x00FF00FFu) | (odd & 0xFF00FF00u);
}

// One screen row at `factor` output pixels a column; the common factors get loops of their own,
// which the compiler unrolls.
template <int FACTOR>
void expand_row(const std::uint8_t* from, const PixelColours& colours, std::uint32_t* to) {
  for (int x = 0; x < SCREEN_COLUMNS; ++x, to += FACTOR) {
    const std::uint32_t c = colours[from[x]];
    for (int i = 0; i < FACTOR; ++i) to[i] = c;
  }
}

// Two screen rows blended, once per screen pixel, at `factor` output pixels a column.
template <int FACTOR>
void blend_rows(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t weight,
                const PixelColours& colours, std::uint32_t* to) {
  for (int x = 0; x < SCREEN_COLUMNS; ++x, to += FACTOR) {
    const std::uint32_t c =
        a[x] == b[x] ? colours[a[x]] : blend(colours[a[x]], colours[b[x]], weight);
    for (int i = 0; i < FACTOR; ++i) to[i] = c;
  }
}

void expand_row(int factor, const std::uint8_t* from, const PixelColours& colours,
                std::uint32_t* to) {
  switch (factor) {
    case 1:
      return expand_row<1>(from, colours, to);
    case 2:
      return expand_row<2>(from, colours, to);
    case 3:
      return expand_row<3>(from, colours, to);
    case 4:
      return expand_row<4>(from, colours, to);
    default:
      for (int x = 0; x < SCREEN_COLUMNS; ++x) {
        const std::uint32_t c = colours[from[x]];
        for (int i = 0; i < factor; ++i) *to++ = c;
      }
  }
}

void blend_rows(int factor, const std::uint8_t* a, const std::uint8_t* b, std::uint32_t weight,
                const PixelColours& colours, std::uint32_t* to) {
  switch (factor) {
    case 1:
      return blend_rows<1>(a, b, weight, colours, to);
    case 2:
      return blend_rows<2>(a, b, weight, colours, to);
    case 3:
      return blend_rows<3>(a, b, weight, colours, to);
    case 4:
      return blend_rows<4>(a, b, weight, colours, to);
    default:
      for (int x = 0; x < SCREEN_COLUMNS; ++x) {
        const std::uint32_t c =
            a[x] == b[x] ? colours[a[x]] : blend(colours[a[x]], colours[b[x]], weight);
        for (int i = 0; i < factor; ++i) *to++ = c;
      }
  }
}

}  // namespace

PixelColours colours_in(const ColourRegisterValues& registers, const PixelFormat32& format) {
  PixelColours colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto& rgb = registers[i];
    colours[i] = format.fill | std::uint32_t{expand_component(rgb[0])} << format.red_shift |
                 std::uint32_t{expand_component(rgb[1])} << format.green_shift |
                 std::uint32_t{expand_component(rgb[2])} << format.blue_shift;
  }
  return colours;
}

void PicturePainter::lay_out(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  column_taps_ = sharp_axis_taps(width_, SCREEN_COLUMNS);
  row_taps_ = sharp_axis_taps(height_, SCREEN_ROWS);
  column_factor_ = whole_factor(width_, SCREEN_COLUMNS);
  // Screen rows at the picture's width are kept aside only for blended columns.
  screen_rows_.assign(column_factor_ > 0 ? 0 : static_cast<std::size_t>(width_) * SCREEN_ROWS, 0);
}

const std::uint32_t* PicturePainter::screen_row(const std::uint8_t* pixels,
                                                const PixelColours& colours, int y) {
  std::uint32_t* out = screen_rows_.data() + static_cast<std::size_t>(y) * width_;
  if (row_ready_[static_cast<std::size_t>(y)]) return out;
  row_ready_[static_cast<std::size_t>(y)] = true;
  const std::uint8_t* from = pixels + y * SCREEN_COLUMNS;
  for (int x = 0; x < width_; ++x) {
    const AxisTap& tap = column_taps_[static_cast<std::size_t>(x)];
    const std::uint32_t a = colours[from[tap.first]];
    out[x] = tap.second_weight == 0 ? a : blend(a, colours[from[tap.second]], tap.second_weight);
  }
  return out;
}

std::vector<RowSpan> PicturePainter::paint(const std::uint8_t* pixels, const PixelColours& colours,
                                           const ScreenRows& rows, std::uint8_t* target,
                                           int pitch_bytes) {
  std::vector<RowSpan> drawn;
  if (width_ == 0 || height_ == 0 || rows.none()) return drawn;
  row_ready_.fill(false);
  drawn_at_.fill(nullptr);
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * sizeof(std::uint32_t);
  for (int y = 0; y < height_; ++y) {
    const AxisTap& tap = row_taps_[static_cast<std::size_t>(y)];
    if (!rows.test(static_cast<std::size_t>(tap.first)) &&
        !rows.test(static_cast<std::size_t>(tap.second))) {
      continue;
    }
    std::uint8_t* to = target + static_cast<std::ptrdiff_t>(y) * pitch_bytes;
    auto* out = reinterpret_cast<std::uint32_t*>(to);
    if (column_factor_ > 0) {
      // Whole columns: each screen pixel is looked up (or two blended) once for its copies, and a
      // screen row shown on several picture rows is drawn once and copied.
      if (tap.second_weight != 0) {
        blend_rows(column_factor_, pixels + tap.first * SCREEN_COLUMNS,
                   pixels + tap.second * SCREEN_COLUMNS, tap.second_weight, colours, out);
      } else if (const std::uint8_t* drawn_row = drawn_at_[static_cast<std::size_t>(tap.first)]) {
        std::memcpy(to, drawn_row, row_bytes);
      } else {
        expand_row(column_factor_, pixels + tap.first * SCREEN_COLUMNS, colours, out);
        drawn_at_[static_cast<std::size_t>(tap.first)] = to;
      }
    } else if (tap.second_weight == 0) {
      std::memcpy(to, screen_row(pixels, colours, tap.first), row_bytes);
    } else {
      const std::uint32_t* a = screen_row(pixels, colours, tap.first);
      const std::uint32_t* b = screen_row(pixels, colours, tap.second);
      for (int x = 0; x < width_; ++x) {
        out[x] = a[x] == b[x] ? a[x] : blend(a[x], b[x], tap.second_weight);
      }
    }
    if (!drawn.empty() && drawn.back().first + drawn.back().count == y) {
      ++drawn.back().count;
    } else {
      drawn.push_back({y, 1});
    }
  }
  return drawn;
}

}  // namespace veldorin::platform
