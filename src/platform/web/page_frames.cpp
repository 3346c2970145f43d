/*
 * Keeps composed frames in a ring indexed by serial. compose() spends a serial only after the
 * write counts and then the row comparison both let the frame through, so serials have no gaps and
 * find() can locate a frame by arithmetic alone.
 */
#include "platform/web/page_frames.h"

#include <cstring>

namespace veldorin::platform {

bool PageFrames::compose(const DisplaySource& source, std::int64_t number, Cycles cycle) {
  if (source.pixels == nullptr || source.registers == nullptr) return false;
  // Nobody wrote to the display since the last frame: it is as that frame shows it.
  if (source.writes != nullptr) {
    // Without have_writes_, a first display whose counts equal the initial last_writes_ would be
    // skipped.
    const bool unwritten = have_writes_ && source.writes->pixels == last_writes_.pixels &&
                           source.writes->registers == last_writes_.registers;
    last_writes_ = *source.writes;
    have_writes_ = true;
    if (unwritten) return false;
  }
  ColourRegisterValues registers;
  std::memcpy(registers.data(), source.registers, sizeof registers);
  const ScreenRows changed = rows_.take(source.pixels, registers);
  if (changed.none()) return false;

  // Serial 17 lands in slot 1, overwriting serial 1.
  PageFrame& f = slots_[static_cast<std::size_t>((newest_ + 1) % SLOTS)];
  f.serial = newest_ + 1;
  f.number = number;
  f.cycle = cycle;
  for (std::size_t y = 0; y < f.changed_rows.size(); ++y) f.changed_rows[y] = changed[y] ? 1 : 0;
  for (std::size_t i = 0; i < 256; ++i) {
    for (std::size_t c = 0; c < 3; ++c) f.colours[i * 3 + c] = expand_component(registers[i][c]);
  }
  std::memcpy(f.pixels.data(), rows_.pixels(), f.pixels.size());
  newest_ = f.serial;
  return true;
}

const PageFrame* PageFrames::find(std::int32_t serial) const {
  // With newest_ at 20, serials 5 to 20 are found.
  if (serial <= 0 || serial > newest_ || serial <= newest_ - SLOTS) return nullptr;
  return &slots_[static_cast<std::size_t>(serial % SLOTS)];
}

}  // namespace veldorin::platform
