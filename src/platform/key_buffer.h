// The keyboard buffer between the window, which fills it as keys are pressed, and the show, which
// takes keys out one at a time. Like the PC's, it holds 15 keys: a key pressed while it is full is
// lost, so a key held down for long fills it with repeats and no more.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/host.h"

namespace veldorin::platform {

class KeyBuffer {
 public:
  static constexpr std::size_t CAPACITY = 15;

  // False when the key was lost because the buffer is full.
  bool push(const KeyRead& key) {
    const std::lock_guard lock(mutex_);
    if (keys_.size() >= CAPACITY) return false;
    keys_.push_back(key);
    return true;
  }

  std::optional<KeyRead> pop() {
    const std::lock_guard lock(mutex_);
    if (keys_.empty()) return std::nullopt;
    const KeyRead k = keys_.front();
    keys_.pop_front();
    return k;
  }

  bool empty() {
    const std::lock_guard lock(mutex_);
    return keys_.empty();
  }

  void clear() {
    const std::lock_guard lock(mutex_);
    keys_.clear();
  }

 private:
  std::mutex mutex_;
  std::deque<KeyRead> keys_;
};

}  // namespace veldorin::platform
