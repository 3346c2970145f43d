#include "platform/sdl/pointer_hider.h"

namespace veldorin::platform {

void PointerHider::full_screen(bool on) {
  full_screen_ = on;
  hide_due_ = false;
  set_visible(!on);
}

void PointerHider::moved(std::uint32_t now_ms) {
  if (!full_screen_) return;
  set_visible(true);
  hide_due_ = true;
  hide_at_ms_ = now_ms + STILL_MS;
}

int PointerHider::timeout_ms(std::uint32_t now_ms) const {
  if (!hide_due_) return -1;
  // Differences of the wrapping clock, read as signed: a moment passed gives a negative one.
  const auto left = static_cast<std::int32_t>(hide_at_ms_ - now_ms);
  return left > 0 ? left : 0;
}

void PointerHider::look(std::uint32_t now_ms) {
  if (hide_due_ && timeout_ms(now_ms) == 0) {
    hide_due_ = false;
    set_visible(false);
  }
}

void PointerHider::set_visible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (show_) show_(visible);
}

}  // namespace veldorin::platform
