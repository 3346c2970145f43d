// Where a host's wait must end at the latest: at `wake_by`, at the next tick when the loop watches
// the clock, at the next edge of the retrace bit when it watches the retrace. Keys are each host's
// own affair (they come when they come).
#pragma once

#include <algorithm>

#include "platform/host.h"

namespace veldorin::platform {

inline Cycles wait_deadline(unsigned watch, Cycles now, Cycles wake_by) {
  Cycles deadline = wake_by;
  if (watch & WATCH_CLOCK) deadline = std::min(deadline, next_tick_after(now));
  if (watch & WATCH_RETRACE) deadline = std::min(deadline, next_retrace_edge_after(now));
  return deadline;
}

}  // namespace veldorin::platform
