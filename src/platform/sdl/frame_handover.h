// Composed frames pass from the show's thread to the thread that presents them. The show never
// waits for the presenter: it fills a frame of its own and swaps it in as the latest; the presenter
// takes the latest whenever it is ready to draw, and frames it was too slow for are skipped.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "platform/host.h"

namespace veldorin::platform {

struct ComposedFrame {
  std::array<std::uint8_t, 320 * 200> pixels{};
  std::array<std::array<std::uint8_t, 3>, 256> registers{};
  std::int64_t number = -1;
};

class FrameHandover {
 public:
  // Show side: copies the display as it stands into a frame and makes it the latest. Returns false
  // (and hands nothing over) when the display looks exactly as in the last frame handed over, so
  // that an unchanging screen costs the presenter nothing.
  bool compose(const DisplaySource& source, std::int64_t number);

  // Presenter side: the latest frame when one arrived since the last call, else nullptr. The frame
  // stays valid until the next call.
  const ComposedFrame* take_latest();

  // Presenter side: the frame taken last (nullptr before the first), to draw again after a resize.
  const ComposedFrame* current() const;

  // Show side: the next compose hands its frame over even when nothing changed (a new window).
  void forget_last();

 private:
  std::array<ComposedFrame, 3> slots_;
  // The show fills `filling_`, the presenter draws `presenting_`, `latest_` waits in between.
  int filling_ = 0;
  int latest_ = 1;
  int presenting_ = 2;
  bool fresh_ = false;
  bool taken_any_ = false;
  ComposedFrame last_;  // the show's copy of what it handed over last
  bool have_last_ = false;
  std::mutex mutex_;
};

}  // namespace veldorin::platform
