#include "platform/sdl/picture_painter.h"

#include <algorithm>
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

// Sixteen channels at once, each widened to 16 bits: the same sums as blend(), so that a row
// blended this way matches one blended pixel by pixel, and equal pixels come out unchanged.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Words16 = std::uint16_t __attribute__((vector_size(32)));

// A picture row between two drawn rows `width` pixels long, `b` weighing weight / TAP_WEIGHT_ONE.
void blend_rows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight,
                std::uint32_t* to, int width) {
  const auto* from_a = reinterpret_cast<const std::uint8_t*>(a);
  const auto* from_b = reinterpret_cast<const std::uint8_t*>(b);
  auto* out = reinterpret_cast<std::uint8_t*>(to);
  const std::size_t bytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
  const auto keep = static_cast<std::uint16_t>(TAP_WEIGHT_ONE - weight);
  const auto second = static_cast<std::uint16_t>(weight);
  std::size_t i = 0;
  for (; i + sizeof(Bytes16) <= bytes; i += sizeof(Bytes16)) {
    Bytes16 x, y;
    std::memcpy(&x, from_a + i, sizeof x);
    std::memcpy(&y, from_b + i, sizeof y);
    const Words16 sum =
        __builtin_convertvector(x, Words16) * keep + __builtin_convertvector(y, Words16) * second;
    const Bytes16 blended = __builtin_convertvector(sum >> 8, Bytes16);
    std::memcpy(out + i, &blended, sizeof blended);
  }
  for (std::size_t p = i / sizeof(std::uint32_t); p < static_cast<std::size_t>(width); ++p) {
    to[p] = blend(a[p], b[p], weight);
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
  column_taps_ = sharp_axis_taps(width_, SCREEN_WIDTH);
  row_taps_ = sharp_axis_taps(height_, SCREEN_HEIGHT);
  column_factor_ = whole_factor(width_, SCREEN_WIDTH);
  // Room past the end for the last screen pixel's store of four.
  for (WideRow& row : wide_) row.pixels.assign(static_cast<std::size_t>(width_) + 4, 0);
}

void PicturePainter::widen(const std::uint8_t* from, const PixelColours& colours,
                           std::uint32_t* to) const {
  const int factor = column_factor_;
  if (factor == 1) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) to[x] = colours[from[x]];
  } else if (factor >= 2 && factor <= 4) {
    // Four copies of each pixel's colour go at its place; the next pixel's overwrite the ones
    // beyond its factor.
    for (int x = 0; x < SCREEN_WIDTH; ++x, to += factor) {
      std::memcpy(to, spread_[from[x]].data(), sizeof(spread_[0]));
    }
  } else if (factor > 4) {
    for (int x = 0; x < SCREEN_WIDTH; ++x, to += factor) {
      std::fill_n(to, factor, colours[from[x]]);
    }
  } else {
    for (int x = 0; x < width_; ++x) {
      const AxisTap& tap = column_taps_[static_cast<std::size_t>(x)];
      const std::uint32_t a = colours[from[tap.first]];
      to[x] = tap.second_weight == 0 ? a : blend(a, colours[from[tap.second]], tap.second_weight);
    }
  }
}

const std::uint32_t* PicturePainter::wide_row(const std::uint8_t* pixels,
                                              const PixelColours& colours, int y) {
  for (int i = 0; i < 2; ++i) {
    if (wide_[static_cast<std::size_t>(i)].screen_row == y) {
      last_wide_ = i;
      return wide_[static_cast<std::size_t>(i)].pixels.data();
    }
  }
  const WideRow& kept = wide_[static_cast<std::size_t>(last_wide_)];
  last_wide_ ^= 1;
  WideRow& row = wide_[static_cast<std::size_t>(last_wide_)];
  const std::uint8_t* from = pixels + y * SCREEN_WIDTH;
  // Neighbouring screen rows are often alike (the sky, the bars of a scene): copying the one
  // kept costs less than looking its colours up again.
  if (kept.screen_row >= 0 &&
      std::memcmp(pixels + kept.screen_row * SCREEN_WIDTH, from, SCREEN_WIDTH) == 0) {
    std::memcpy(row.pixels.data(), kept.pixels.data(),
                static_cast<std::size_t>(width_) * sizeof(std::uint32_t));
  } else {
    widen(from, colours, row.pixels.data());
  }
  row.screen_row = y;
  return row.pixels.data();
}

std::vector<RowSpan> PicturePainter::paint(const std::uint8_t* pixels, const PixelColours& colours,
                                           const ScreenRows& rows, std::uint8_t* target,
                                           int pitch_bytes) {
  std::vector<RowSpan> drawn;
  if (width_ == 0 || height_ == 0 || rows.none()) return drawn;
  for (WideRow& row : wide_) row.screen_row = -1;
  if (column_factor_ >= 2 && column_factor_ <= 4) {
    for (std::size_t i = 0; i < colours.size(); ++i) spread_[i].fill(colours[i]);
  }
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * sizeof(std::uint32_t);
  for (int y = 0; y < height_; ++y) {
    const AxisTap& tap = row_taps_[static_cast<std::size_t>(y)];
    if (!rows.test(static_cast<std::size_t>(tap.first)) &&
        !rows.test(static_cast<std::size_t>(tap.second))) {
      continue;
    }
    std::uint8_t* to = target + static_cast<std::ptrdiff_t>(y) * pitch_bytes;
    // Each screen row is drawn at the picture's width once; the picture rows that show it alone
    // are copies, and a row between two screen rows that look the same is a copy too.
    const std::uint32_t* a = wide_row(pixels, colours, tap.first);
    if (tap.second_weight == 0 ||
        std::memcmp(pixels + tap.first * SCREEN_WIDTH, pixels + tap.second * SCREEN_WIDTH,
                    SCREEN_WIDTH) == 0) {
      std::memcpy(to, a, row_bytes);
    } else {
      const std::uint32_t* b = wide_row(pixels, colours, tap.second);
      blend_rows(a, b, tap.second_weight, reinterpret_cast<std::uint32_t*>(to), width_);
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
