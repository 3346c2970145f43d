// The frames the show composed, waiting for the page to draw them. The show runs a little ahead
// of its output, so a frame is composed before the moment the page shows it (its blank plus the
// output's delay); the page draws, at each refresh, the newest frame due by then. Only frames
// that look different from the one before are kept, each with the rows that differ, so that the
// page redraws only those.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host.h"
#include "platform/sdl/changed_rows.h"

namespace veldorin::platform {

// One composed frame: 64000 colour indexes, 256 colours of 8-bit red, green and blue, and a flag
// for each row that looks different from the frame composed before it.
struct PageFrame {
  std::int32_t serial = 0;
  std::int64_t number = -1;
  Cycles cycle = 0;
  std::array<std::uint8_t, SCREEN_HEIGHT> changed_rows{};
  std::array<std::uint8_t, 256 * 3> colours{};
  std::array<std::uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> pixels{};
};

class PageFrames {
 public:
  // Enough for a quarter of a second of changing frames, far more than the show runs ahead and
  // the output's delay together; the page draws the whole picture again when it fell behind by
  // more than that.
  static constexpr std::int32_t SLOTS = 16;

  // Composes frame `number` (its blank at `cycle`) from `source`. A display whose write counts
  // stand where they stood at the last compose is not looked at; one that was written but looks
  // the same gives no frame. True when a frame was kept.
  bool compose(const DisplaySource& source, std::int64_t number, Cycles cycle);

  // The serial of the newest frame kept (0 before the first); serials go on across the runs.
  std::int32_t newest() const { return newest_; }
  // The frame of `serial`, or nullptr when it is not kept (any more).
  const PageFrame* find(std::int32_t serial) const;

 private:
  std::array<PageFrame, SLOTS> slots_{};
  std::int32_t newest_ = 0;
  ChangedRows rows_;
  DisplayWrites last_writes_{};
  bool have_writes_ = false;
};

}  // namespace veldorin::platform
