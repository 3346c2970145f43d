/*
 * Draws and redraws one line of text about a running render. The clock starts in the constructor;
 * update drops calls that come too soon after the last drawing, while finishing draws at once.
 * Both get their text from line, which depends on its arguments alone, and hand it to draw, which
 * notes that something is on the terminal so that clear knows whether to erase it.
 */
#include "progress_bar.h"

#include <algorithm>
#include <cmath>

namespace veldorin::render {
namespace {

constexpr auto DRAW_EVERY = std::chrono::milliseconds(100);
constexpr int BAR_CELLS = 24;

// Minutes and seconds, hours in front when there are any.
std::string clock_text(double seconds) {
  // Negative times count as 0 and fractions are cut off: 59.9 gives "0:59" and 3725 gives
  // "1:02:05".
  const auto whole = static_cast<long long>(std::max(0.0, seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

double show_seconds(platform::Cycles at) {
  return static_cast<double>(at) / static_cast<double>(platform::GENERATOR_CLOCK_HZ);
}

}  // namespace

// At least one cycle, so that a show of no length never divides by zero. next_draw_ copies
// started_, which must stay declared before it; the first update therefore draws at once.
ProgressBar::ProgressBar(std::FILE* out, platform::Cycles show_cycles)
    : out_(out),
      show_cycles_(std::max<platform::Cycles>(show_cycles, 1)),
      started_(std::chrono::steady_clock::now()),
      next_draw_(started_) {}

// A quarter of the way after 30 seconds, share is 0.25, 6 of the 24 cells are filled, and the time
// left is 30 * 0.75 / 0.25 = 90 seconds, "1:30 left". Below a share of 0.01 there is no estimate,
// which also keeps a share of 0 out of the division.
std::string ProgressBar::line(platform::Cycles at, platform::Cycles show_cycles, double elapsed) {
  const double share = std::clamp(
      static_cast<double>(at) / static_cast<double>(std::max<platform::Cycles>(show_cycles, 1)),
      0.0, 1.0);
  const int filled = static_cast<int>(share * BAR_CELLS);
  std::string text = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(BAR_CELLS - filled), '.') + "] ";
  char numbers[160];
  // The estimate needs a little of the show behind it to mean anything.
  const std::string left =
      share >= 0.01 ? clock_text(elapsed * (1.0 - share) / share + 0.5) + " left" : "";
  std::snprintf(numbers, sizeof numbers, "%3d%%  show %s of %s  took %s  %s",
                static_cast<int>(share * 100.0), clock_text(show_seconds(at)).c_str(),
                clock_text(show_seconds(show_cycles)).c_str(), clock_text(elapsed).c_str(),
                left.c_str());
  text += numbers;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void ProgressBar::update(platform::Cycles at) {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_draw_) return;
  // Counted from now, not from the time last due, so a long pause is not followed by a burst of
  // drawings.
  next_draw_ = now + DRAW_EVERY;
  draw(line(at, show_cycles_, std::chrono::duration<double>(now - started_).count()));
}

void ProgressBar::finishing(const std::string& what) {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  // Keeps the first 31 characters: the bar in its brackets with the blank after it (27) and "100%"
  // (4). A change to the start of the format in line must change this length too.
  draw(line(show_cycles_, show_cycles_, elapsed).substr(0, BAR_CELLS + 7) + "  " + what);
}

void ProgressBar::draw(const std::string& text) {
  // From the start of the line, clearing what a longer line left there.
  std::fprintf(out_, "\r%s\033[K", text.c_str());
  // The text has no newline, so a buffered stream could hold it back.
  std::fflush(out_);
  drawn_ = true;
}

void ProgressBar::clear() {
  // Makes a second call harmless, such as the destructor's after an explicit clear.
  if (!drawn_) return;
  std::fprintf(out_, "\r\033[K");
  std::fflush(out_);
  drawn_ = false;
}

}  // namespace veldorin::render
