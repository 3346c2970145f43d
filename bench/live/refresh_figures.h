// The live window against the ideal schedule of a display that paces presentation: for every
// refresh between the first and the last picture presented, the frame on the screen (the last one
// the display showed by then) against the newest changed frame due by that refresh; pictures shown
// out of order, and pictures that came at a later refresh than the one they were presented for.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/live/trace_compare.h"
#include "platform/live_host.h"

namespace veldorin::bench {

// `changed` are the numbers of the frames whose picture differed from the frame before, in order
// (the virtual show's). Prints nothing and adds nothing when no picture was presented at a
// refresh.
void report_refreshes(const std::vector<platform::PresentedFrame>& presented,
                      const std::vector<std::int64_t>& changed, Figures& figures);

}  // namespace veldorin::bench
