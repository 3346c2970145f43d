// Composed frames pass from the show's thread to the window's thread, which presents each one at
// its own moment, a constant delay after it was composed. The show never waits for the window: it
// fills a frame of its own and queues it behind the frames still waiting to be shown; the window
// takes the frame whose moment has come, and passes over frames it was too late for.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "platform/host.h"

namespace veldorin::platform {

struct ComposedFrame {
  std::array<std::uint8_t, SCREEN_PIXELS> pixels{};
  std::array<std::array<std::uint8_t, 3>, 256> registers{};
  std::int64_t number = -1;
  // The frame's moment on the time base: the start of its blank.
  Cycles cycle = 0;
};

class FrameHandover {
 public:
  // Frames that may wait at once. The output's delay and the show's run-ahead hold about seven;
  // more wait only while the window is held up, and then the oldest is given up for the newest.
  static constexpr std::size_t WAITING_CAPACITY = 12;

  enum class Handed { no, behind_others, first };

  // Show side: copies the display as it stands into frame `number` of moment `cycle` and queues
  // it; it replaces a waiting frame of the same number or a later one (composed ahead of time).
  // Hands nothing over (no) when the display looks exactly as in the last frame handed over,
  // so that an unchanging screen costs the window nothing (and, when the display counts its
  // writes and none came since, costs the show no comparison); `first` when it is the first frame
  // waiting (none waited before it, or it replaced the only one), so that the window, which sleeps
  // until the first waiting frame's moment or with nothing to show, must be told.
  Handed compose(const DisplaySource& source, std::int64_t number, Cycles cycle);

  // Show side: the next compose hands its frame over even when nothing changed (a new window).
  void forget_last();

  // Window side: the moment of the first frame waiting; NEVER when none waits.
  Cycles next_cycle();

  // Window side: the latest waiting frame whose moment is at or before `cycle`, else nullptr; the
  // frames waiting before it are passed over. The frame stays valid until the next call.
  const ComposedFrame* take_due(Cycles cycle);

  // Window side: the frame taken last (nullptr before the first), to draw again after a resize.
  const ComposedFrame* current() const;

  // Frames never taken: passed over by a late window, or given up while the window was held up.
  std::int64_t frames_passed_over();

 private:
  static constexpr std::size_t SLOTS = WAITING_CAPACITY + 2;

  std::array<ComposedFrame, SLOTS> slots_;
  int filling_ = 0;  // the show's own slot
  int presenting_ = -1;
  // Slots in the order they wait, from `first_waiting_`, and the free ones.
  std::array<int, WAITING_CAPACITY> waiting_{};
  std::size_t first_waiting_ = 0;
  std::size_t waiting_count_ = 0;
  std::array<int, SLOTS> free_{};
  std::size_t free_count_ = 0;
  std::int64_t passed_over_ = 0;
  bool initialised_ = false;

  ComposedFrame last_;  // the show's copy of what it handed over last
  bool have_last_ = false;
  // The display's write counts when it was last found to look as `last_` does.
  DisplayWrites last_writes_;
  std::mutex mutex_;

  void initialise();
  int waiting_at(std::size_t i) const { return waiting_[(first_waiting_ + i) % WAITING_CAPACITY]; }
};

}  // namespace veldorin::platform
