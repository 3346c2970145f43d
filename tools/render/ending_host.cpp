#include "ending_host.h"

#include <algorithm>

#include "show/show_driver.h"

namespace veldorin::render {

void EndingHost::wait(unsigned watch, platform::Cycles wake_by) {
  if (!end_at_ || ending_) {
    VirtualHost::wait(watch, wake_by);
    return;
  }
  // Waking early is allowed to any host; the loop looks again, or ends here.
  VirtualHost::wait(watch, std::min(wake_by, *end_at_));
  if (now() < *end_at_) return;
  // The end may itself wait (for the sound to stop); those waits are plain ones.
  ending_ = true;
  end_show();
}

}  // namespace veldorin::render
