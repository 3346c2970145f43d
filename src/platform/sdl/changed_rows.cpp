/*
 * Compares each new frame with a kept copy of the last and marks the rows that look different. The
 * first frame fills the copy and the rows' colour sets; later ones update only rows whose pixels
 * differ, keeping both in step.
 */
#include "platform/sdl/changed_rows.h"

#include <cstring>

namespace veldorin::platform {

ChangedRows::ColourSet ChangedRows::colours_of(const std::uint8_t* row) {
  ColourSet set{};
  // One bit per colour index: 200 sets bit 8 (200 & 63) of word 3 (200 >> 6).
  for (int x = 0; x < SCREEN_WIDTH; ++x) set[row[x] >> 6] |= std::uint64_t{1} << (row[x] & 63);
  return set;
}

ScreenRows ChangedRows::take(const std::uint8_t* pixels, const ColourRegisterValues& registers) {
  ScreenRows changed;
  if (!have_frame_) {
    std::memcpy(pixels_.data(), pixels, pixels_.size());
    registers_ = registers;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
      row_colours_[static_cast<std::size_t>(y)] = colours_of(pixels_.data() + y * SCREEN_WIDTH);
    }
    have_frame_ = true;
    changed.set();
    return changed;
  }
  ColourSet recoloured{};
  bool any_recoloured = false;
  for (std::size_t i = 0; i < registers.size(); ++i) {
    if (registers[i] != registers_[i]) {
      recoloured[i >> 6] |= std::uint64_t{1} << (i & 63);
      any_recoloured = true;
    }
  }
  // Stored only after the loop above, which needs the old values to find differences.
  registers_ = registers;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * SCREEN_WIDTH;
    ColourSet& used = row_colours_[static_cast<std::size_t>(y)];
    if (std::memcmp(pixels_.data() + at, pixels + at, SCREEN_WIDTH) != 0) {
      std::memcpy(pixels_.data() + at, pixels + at, SCREEN_WIDTH);
      // Without this a later register change would be tested against colours the row no longer
      // holds.
      used = colours_of(pixels_.data() + at);
      changed.set(static_cast<std::size_t>(y));
    } else if (any_recoloured && ((used[0] & recoloured[0]) | (used[1] & recoloured[1]) |
                                  (used[2] & recoloured[2]) | (used[3] & recoloured[3])) != 0) {
      changed.set(static_cast<std::size_t>(y));
    }
  }
  return changed;
}

}  // namespace veldorin::platform
