// Runs a program on the web host, for the page's entry point: one show at a time, on the page's
// clock and frames, as run_on_live_host runs one in the window.
#pragma once

#include <functional>

#include "platform/host.h"

namespace veldorin::platform {

// Runs `program` on a fresh web host whose time base starts at `start_ms` of the page's clock,
// tracing when `tracing` is set, and returns its exit status; 1 while another show is running or
// when the program ends in an internal error (told on the page's console). The frames it composes
// stay for the page after it has ended, and the next run's frames follow them.
int run_on_page(double start_ms, bool tracing, const std::function<int(Host&)>& program);

}  // namespace veldorin::platform
