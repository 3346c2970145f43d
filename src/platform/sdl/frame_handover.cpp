#include "platform/sdl/frame_handover.h"

#include <cstring>

namespace veldorin::platform {

void FrameHandover::initialise() {
  // Slot 0 is the show's; every other slot starts free.
  for (std::size_t i = 1; i < SLOTS; ++i) free_[free_count_++] = static_cast<int>(i);
  initialised_ = true;
}

FrameHandover::Handed FrameHandover::compose(const DisplaySource& source, std::int64_t number,
                                             Cycles cycle) {
  if (source.pixels == nullptr || source.registers == nullptr) return Handed::no;
  // Most composes find a display nobody wrote since the last one: its write count says so
  // without comparing the frame.
  const bool counted = source.writes != nullptr;
  if (have_last_ && counted && *source.writes == last_writes_) return Handed::no;
  if (counted) last_writes_ = *source.writes;
  const std::size_t pixel_bytes = last_.pixels.size();
  const std::size_t register_bytes = sizeof last_.registers;
  // The registers first: most changes of a light show or a fade are there alone, and they are a
  // 768-byte look against a 64000-byte one.
  if (have_last_ && std::memcmp(last_.registers.data(), source.registers, register_bytes) == 0 &&
      std::memcmp(last_.pixels.data(), source.pixels, pixel_bytes) == 0) {
    return Handed::no;
  }
  std::memcpy(last_.pixels.data(), source.pixels, pixel_bytes);
  std::memcpy(last_.registers.data(), source.registers, register_bytes);
  last_.number = number;
  last_.cycle = cycle;
  have_last_ = true;

  // Only the show's thread touches the filling slot, so the copy needs no lock.
  slots_[static_cast<std::size_t>(filling_)] = last_;
  const std::lock_guard lock(mutex_);
  if (!initialised_) initialise();
  const bool first = waiting_count_ == 0;
  if (waiting_count_ > 0) {
    // A frame composed ahead of its blank, when the show then woke before that blank and
    // changed the display, is replaced by what the blank really shows.
    const std::size_t newest = waiting_count_ - 1;
    if (slots_[static_cast<std::size_t>(waiting_at(newest))].number >= number) {
      free_[free_count_++] = waiting_at(newest);
      --waiting_count_;
    }
  }
  if (waiting_count_ == WAITING_CAPACITY) {
    // The window is held up: its oldest frame is given up and its slot filled next.
    const int oldest = waiting_at(0);
    first_waiting_ = (first_waiting_ + 1) % WAITING_CAPACITY;
    --waiting_count_;
    ++passed_over_;
    free_[free_count_++] = oldest;
  }
  waiting_[(first_waiting_ + waiting_count_) % WAITING_CAPACITY] = filling_;
  ++waiting_count_;
  filling_ = free_[--free_count_];
  return first ? Handed::first : Handed::behind_others;
}

void FrameHandover::forget_last() {
  have_last_ = false;
}

Cycles FrameHandover::next_cycle() {
  const std::lock_guard lock(mutex_);
  if (waiting_count_ == 0) return NEVER;
  return slots_[static_cast<std::size_t>(waiting_at(0))].cycle;
}

const ComposedFrame* FrameHandover::take_due(Cycles cycle) {
  const std::lock_guard lock(mutex_);
  std::size_t due = 0;
  while (due < waiting_count_ && slots_[static_cast<std::size_t>(waiting_at(due))].cycle <= cycle) {
    ++due;
  }
  if (due == 0) return nullptr;
  // The frames before the latest due one are passed over; the one shown before goes free.
  for (std::size_t i = 0; i + 1 < due; ++i) free_[free_count_++] = waiting_at(i);
  passed_over_ += static_cast<std::int64_t>(due - 1);
  if (presenting_ >= 0) free_[free_count_++] = presenting_;
  presenting_ = waiting_at(due - 1);
  first_waiting_ = (first_waiting_ + due) % WAITING_CAPACITY;
  waiting_count_ -= due;
  return &slots_[static_cast<std::size_t>(presenting_)];
}

const ComposedFrame* FrameHandover::current() const {
  return presenting_ >= 0 ? &slots_[static_cast<std::size_t>(presenting_)] : nullptr;
}

std::int64_t FrameHandover::frames_passed_over() {
  const std::lock_guard lock(mutex_);
  return passed_over_;
}

}  // namespace veldorin::platform
