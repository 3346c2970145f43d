// In full screen the mouse pointer would only stand in the way of the picture: it is hidden while
// it stands still, shown again the moment it moves, and hidden once more after a short stillness.
// The window's thread sleeps on the window system's connection between frames, so the moment the
// pointer is due to hide is one more deadline of that sleep (timeout_ms), not a look every so
// often.
#pragma once

#include <cstdint>
#include <functional>

namespace veldorin::platform {

class PointerHider {
 public:
  // How long the pointer stays on the screen after it last moved.
  static constexpr std::uint32_t STILL_MS = 2000;

  // `show(visible)` shows or hides the pointer; it is called only when that changes.
  explicit PointerHider(std::function<void(bool)> show) : show_(std::move(show)) {}

  // The window went to full screen (the pointer hides at once, as it stands still) or left it
  // (the pointer is shown for good).
  void full_screen(bool on);
  // The pointer moved, at `now_ms` (a millisecond clock that may wrap).
  void moved(std::uint32_t now_ms);
  // Milliseconds from `now_ms` until the pointer is due to hide; -1 when nothing is due.
  int timeout_ms(std::uint32_t now_ms) const;
  // Hides the pointer once its moment has come.
  void look(std::uint32_t now_ms);

  bool visible() const { return visible_; }

 private:
  void set_visible(bool visible);

  std::function<void(bool)> show_;
  bool full_screen_ = false;
  bool visible_ = true;
  bool hide_due_ = false;
  std::uint32_t hide_at_ms_ = 0;
};

}  // namespace veldorin::platform
