#include "ending_host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "show/show_driver.h"

namespace veldorin::render {

platform::KeyRead EndingHost::read_key() {
  if (stdin_fd_ < 0) return VirtualHost::read_key();
  platform::KeyRead k;
  if (stdin_pos_ == stdin_got_ && !stdin_ended_) {
    ssize_t got = 0;
    do {
      got = ::read(stdin_fd_, stdin_block_.data(), stdin_block_.size());
    } while (got < 0 && errno == EINTR);
    // As at a redirected console: an input that can no longer be read gives no more keys.
    stdin_ended_ = got <= 0;
    stdin_pos_ = 0;
    stdin_got_ = got > 0 ? static_cast<std::size_t>(got) : 0;
  }
  if (stdin_pos_ == stdin_got_) {
    k.status = platform::KeyRead::Status::end_of_input;
    return k;
  }
  k.status = platform::KeyRead::Status::key;
  k.codes = {stdin_block_[stdin_pos_++], 0};
  k.length = 1;
  return k;
}

void EndingHost::wait(unsigned watch, platform::Cycles wake_by) {
  if (stdin_fd_ >= 0 && (watch & platform::WATCH_KEYS) != 0) {
    // Redirected input always has its next byte, or its end, ready. A loop that watches nothing
    // else looks again at once; one that also waits for the clock, the retrace or the sound goes
    // on to that, one byte a pass.
    watch &= ~static_cast<unsigned>(platform::WATCH_KEYS);
    if (watch == 0 && wake_by == platform::NEVER) return;
  }
  if (!end_at_ || ending_) {
    VirtualHost::wait(watch, wake_by);
    return;
  }
  // Waking early is allowed to any host; the loop looks again, or ends here.
  // The end's moment is on the recording's time, which the run's time base starts within.
  VirtualHost::wait(watch, std::min(wake_by, *end_at_ - run_start()));
  if (timeline_now() < *end_at_) return;
  // The end may itself wait (for the sound to stop); those waits are plain ones.
  ending_ = true;
  end_show();
}

}  // namespace veldorin::render
