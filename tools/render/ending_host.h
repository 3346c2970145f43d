// The virtual host of a render run, which can end the show at a chosen show time the way the
// live host ends it when the viewer closes the window: at the show's next wait after that moment
// the show takes its orderly end (sound off, files closed, display restored, status 0).
#pragma once

#include <optional>

#include "platform/virtual/virtual_host.h"

namespace veldorin::render {

class EndingHost : public platform::VirtualHost {
 public:
  void end_at(platform::Cycles at) { end_at_ = at; }

  void wait(unsigned watch, platform::Cycles wake_by) override;

 private:
  std::optional<platform::Cycles> end_at_;
  bool ending_ = false;
};

}  // namespace veldorin::render
