// The host a viewer runs the show on.
#pragma once

#include <memory>

#include "platform/host.h"

namespace veldorin::platform {

std::unique_ptr<Host> make_live_host();

}  // namespace veldorin::platform
