// The rate a video or a folder of frames is made at, and which of the display's frames each of
// its pictures shows. The display composes 70.086 frames a second; a video for a sharing site or
// a phone wants 60, 50, 30, 25 or 24. Each picture at such a rate shows what a display refreshing
// at that rate would show at its moment: the newest frame composed by then.
//
// Time here is the display's own, exact: display frame i is composed i * 359200 pixel clocks
// after frame 0, and picture k of the video stands k / rate seconds after it.
#pragma once

#include <cstdint>
#include <string>

namespace veldorin::render {

// Pictures a second as a fraction in lowest terms.
struct FrameRate {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;

  double hz() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
  // "N/D", as ffmpeg takes a rate.
  std::string fraction() const;
  friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

// The display's own rate, 25175000 / 359200 (125875 / 1796, about 70.086).
FrameRate display_frame_rate();

inline constexpr int MIN_FPS = 1;
inline constexpr int MAX_FPS = 240;

// "show" (the display's own rate), a whole or decimal number ("60", "29.97"), or a fraction of
// whole numbers ("30000/1001"), from MIN_FPS to MAX_FPS frames a second. False for anything
// else.
bool parse_frame_rate(const std::string& text, FrameRate& rate);

// How many pictures at `rate` stand before the moment display frame `display_frames` is
// composed: the pictures that show the frames before it.
std::int64_t pictures_before(std::int64_t display_frames, FrameRate rate);

// Deals the display's frames out to the pictures of a video at `rate`, one frame after another.
class FramePacer {
 public:
  explicit FramePacer(FrameRate rate) : rate_(rate) {}

  // The next display frame was composed: how many pictures show it. None when a newer frame is
  // composed before the next picture's moment; more than one only above the display's rate.
  std::int64_t pictures_of_next_frame() {
    const std::int64_t before = pictures_before(++display_frames_, rate_);
    const std::int64_t count = before - pictures_;
    pictures_ = before;
    return count;
  }
  FrameRate rate() const { return rate_; }

 private:
  FrameRate rate_;
  std::int64_t display_frames_ = 0;
  std::int64_t pictures_ = 0;
};

}  // namespace veldorin::render
