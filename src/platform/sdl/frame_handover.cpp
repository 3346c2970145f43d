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
  // A part whose write count has not moved since the last compose is as `last_` holds it: it is
  // neither compared nor copied again. Most composes find both so; a fade's or a light show's
  // frames find the pixels so.
  const bool counted = have_last_ && source.writes != nullptr;
  const bool pixels_kept = counted && source.writes->pixels == last_writes_.pixels;
  const bool registers_kept = counted && source.writes->registers == last_writes_.registers;
  if (source.writes != nullptr) last_writes_ = *source.writes;
  const std::size_t pixel_bytes = last_.pixels.size();
  const std::size_t register_bytes = sizeof last_.registers;
  const bool new_registers =
      !registers_kept &&
      (!have_last_ || std::memcmp(last_.registers.data(), source.registers, register_bytes) != 0);
  // With new registers the frame is new anyway, and the pixels are copied without a look; the
  // look (64000 bytes against 768) is taken only when it decides whether there is a frame.
  const bool copy_pixels =
      !pixels_kept && (!have_last_ || new_registers ||
                       std::memcmp(last_.pixels.data(), source.pixels, pixel_bytes) != 0);
  if (!copy_pixels && !new_registers) return Handed::no;
  if (copy_pixels) std::memcpy(last_.pixels.data(), source.pixels, pixel_bytes);
  if (new_registers) std::memcpy(last_.registers.data(), source.registers, register_bytes);
  last_.number = number;
  last_.cycle = cycle;
  have_last_ = true;

  // Only the show's thread touches the filling slot, so the copy needs no lock.
  slots_[static_cast<std::size_t>(filling_)] = last_;
  const std::lock_guard lock(mutex_);
  if (!initialised_) initialise();
  if (waiting_count_ > 0) {
    // A frame composed ahead of its blank, when the show then woke before that blank and
    // changed the display, is replaced by what the blank really shows.
    const std::size_t newest = waiting_count_ - 1;
    if (slots_[static_cast<std::size_t>(waiting_at(newest))].number >= number) {
      free_[free_count_++] = waiting_at(newest);
      --waiting_count_;
    }
  }
  // The window sleeps until the moment of the first frame waiting: it must hear of a frame that
  // is now first, also one that took the place of a frame composed ahead for a later blank.
  const bool first = waiting_count_ == 0;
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
