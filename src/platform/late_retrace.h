// The retrace bit as a wait woke too late to see it. A live host's sleep can end after the edge it
// waited for and after the one that follows; the show's loop would then miss the retrace and wait
// a whole frame more. The bit the wait was for is kept and given by the next read, so that a late
// wake costs the show a moment, not a frame.
#pragma once

#include <optional>

#include "platform/host.h"

namespace veldorin::platform {

class LateRetrace {
 public:
  // Before a wait: what an earlier late wake kept is no longer what the show waits for.
  void forget() { kept_.reset(); }

  // After a wait for the retrace `edge` that ended at `woke_at`: keeps the bit the wait was for
  // when the display has already moved past it. True when it had.
  bool note_wake(Cycles edge, Cycles woke_at) {
    if (retrace_bit_at(woke_at) == retrace_bit_at(edge)) return false;
    kept_ = retrace_bit_at(edge);
    return true;
  }

  // The retrace bit at `t`, unless a late wake kept one, which is given once.
  bool bit_at(Cycles t) {
    if (!kept_) return retrace_bit_at(t);
    const bool bit = *kept_;
    kept_.reset();
    return bit;
  }

 private:
  std::optional<bool> kept_;
};

}  // namespace veldorin::platform
