/*
 * Frames change threads by swapping slot indexes under the mutex, while pixels are copied outside
 * it. The three indexes start distinct and are only swapped, so the slot being filled is never the
 * one being drawn.
 */
#include "platform/sdl/frame_handover.h"

#include <algorithm>
#include <cstring>

namespace veldorin::platform {

bool FrameHandover::compose(const DisplaySource& source, std::int64_t number) {
  if (source.pixels == nullptr || source.registers == nullptr) return false;
  const std::size_t pixel_bytes = last_.pixels.size();
  const std::size_t register_bytes = sizeof last_.registers;
  if (have_last_ && std::memcmp(last_.pixels.data(), source.pixels, pixel_bytes) == 0 &&
      std::memcmp(last_.registers.data(), source.registers, register_bytes) == 0) {
    return false;
  }
  std::memcpy(last_.pixels.data(), source.pixels, pixel_bytes);
  std::memcpy(last_.registers.data(), source.registers, register_bytes);
  last_.number = number;
  have_last_ = true;

  // Only the show's thread touches the filling slot, so the copy needs no lock.
  ComposedFrame& frame = slots_[static_cast<std::size_t>(filling_)];
  frame = last_;
  const std::lock_guard lock(mutex_);
  // With filling 0 and latest 1, slot 0 becomes the latest and slot 1 is filled next, even if its
  // frame was never taken.
  std::swap(filling_, latest_);
  fresh_ = true;
  return true;
}

const ComposedFrame* FrameHandover::take_latest() {
  const std::lock_guard lock(mutex_);
  // Swapping without a fresh frame would bring back an older one.
  if (!fresh_) return nullptr;
  std::swap(presenting_, latest_);
  fresh_ = false;
  taken_any_ = true;
  return &slots_[static_cast<std::size_t>(presenting_)];
}

// Needs no lock: only take_latest, on the same thread, changes presenting_.
const ComposedFrame* FrameHandover::current() const {
  return taken_any_ ? &slots_[static_cast<std::size_t>(presenting_)] : nullptr;
}

void FrameHandover::forget_last() {
  have_last_ = false;
}

}  // namespace veldorin::platform
