// Which rows of the screen look different from one frame to the next. A row changes when one of
// its pixels does, or when a colour register that one of its pixels holds does: most of the show's
// effects only rewrite registers, so each row's set of colours is kept and a register change
// redraws only the rows that use it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "platform/host.h"

namespace veldorin::platform {

using ScreenRows = std::bitset<SCREEN_HEIGHT>;
using ColourRegisterValues = std::array<std::array<std::uint8_t, 3>, 256>;

class ChangedRows {
 public:
  // Takes the next frame (320 x 200 indexes, row by row from the top) and returns the rows whose
  // look differs from the frame before. Every row counts as changed for the first frame and after
  // forget().
  ScreenRows take(const std::uint8_t* pixels, const ColourRegisterValues& registers);

  // The next frame is drawn whole (a new surface to draw on).
  void forget() { have_frame_ = false; }

  // The frame taken last.
  const std::uint8_t* pixels() const { return pixels_.data(); }
  const ColourRegisterValues& registers() const { return registers_; }
  bool has_frame() const { return have_frame_; }

 private:
  using ColourSet = std::array<std::uint64_t, 4>;
  static ColourSet colours_of(const std::uint8_t* row);

  std::array<std::uint8_t, SCREEN_PIXELS> pixels_{};
  ColourRegisterValues registers_{};
  std::array<ColourSet, SCREEN_HEIGHT> row_colours_{};
  bool have_frame_ = false;
};

}  // namespace veldorin::platform
