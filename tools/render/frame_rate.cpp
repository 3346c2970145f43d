#include "frame_rate.h"

#include <numeric>

#include "platform/host.h"

namespace veldorin::render {
namespace {

// Products of frame counts, both rates' terms and the pixel clock pass 64 bits within a day of
// pictures at a decimal rate.
__extension__ typedef __int128 Wide;

FrameRate reduced(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t common = std::gcd(numerator, denominator);
  return {numerator / common, denominator / common};
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A whole number of at most `most` digits; false for none, for more, or for anything else.
bool whole_number(const std::string& text, std::size_t most, std::int64_t& value) {
  if (text.empty() || text.size() > most) return false;
  value = 0;
  for (const char c : text) {
    if (!is_digit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

std::string FrameRate::fraction() const {
  return std::to_string(numerator) + "/" + std::to_string(denominator);
}

FrameRate display_frame_rate() {
  return reduced(platform::PIXEL_CLOCK_HZ, platform::FRAME_PIXEL_CLOCKS);
}

bool parse_frame_rate(const std::string& text, FrameRate& rate) {
  if (text == "show") {
    rate = display_frame_rate();
    return true;
  }
  std::int64_t numerator = 0, denominator = 1;
  if (const auto slash = text.find('/'); slash != std::string::npos) {
    if (!whole_number(text.substr(0, slash), 9, numerator) ||
        !whole_number(text.substr(slash + 1), 9, denominator) || denominator == 0) {
      return false;
    }
  } else {
    // A decimal is taken exactly as written: 29.97 is 2997 / 100, and 30000/1001 is written so.
    const auto point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string decimals = point == std::string::npos ? "" : text.substr(point + 1);
    std::int64_t ones = 0, parts = 0;
    if (!(whole.empty() || whole_number(whole, 6, ones))) return false;
    if (!(decimals.empty() || whole_number(decimals, 6, parts))) return false;
    if (whole.empty() && decimals.empty()) return false;
    for (std::size_t i = 0; i < decimals.size(); ++i) denominator *= 10;
    numerator = ones * denominator + parts;
  }
  if (numerator < MIN_FPS * denominator || numerator > MAX_FPS * denominator) return false;
  rate = reduced(numerator, denominator);
  return true;
}

std::int64_t pictures_before(std::int64_t display_frames, FrameRate rate) {
  // Picture k stands before frame i when k / rate < i * FRAME / PIXEL_CLOCK, that is when
  // k * denominator * PIXEL_CLOCK < i * FRAME * numerator: their count is that bound's ceiling.
  const Wide bound = Wide{display_frames} * platform::FRAME_PIXEL_CLOCKS * rate.numerator;
  const Wide unit = Wide{rate.denominator} * platform::PIXEL_CLOCK_HZ;
  return static_cast<std::int64_t>((bound + unit - 1) / unit);
}

}  // namespace veldorin::render
