// The display's frames as the time base passes: frame k is composed at the start of its vertical
// blank. A host that is not there for every blank composes one frame for all the blanks it
// slept through: nothing the show draws can change while it sleeps, so they would all look the
// same, and the first of them is the one at which the picture changed.
#pragma once

#include <optional>

#include "platform/host.h"

namespace veldorin::platform {

class FrameSchedule {
 public:
  // From now on the first frame composed is the first whose blank begins at or after `at`.
  void start_at(Cycles at) { next_ = first_frame_at_or_after(at); }
  void stop() { next_ = STOPPED; }

  // The blank of the next frame to compose; NEVER when stopped.
  Cycles next_blank() const { return next_ == STOPPED ? NEVER : blank_start_cycle(next_); }

  // The first frame whose blank began since the last call, at or before `at`; the frames after it
  // up to `at` are passed over. None when no blank began (or when stopped).
  std::optional<std::int64_t> take_begun(Cycles at) {
    if (next_ == STOPPED || blank_start_cycle(next_) > at) return std::nullopt;
    const std::int64_t frame = next_;
    next_ = first_frame_at_or_after(at + 1);
    return frame;
  }

 private:
  static constexpr std::int64_t STOPPED = -1;
  std::int64_t next_ = STOPPED;
};

}  // namespace veldorin::platform
