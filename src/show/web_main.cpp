// veldorin in a web page: the page's entry point, as main.cpp is the program's. The page calls
// web_run (exported by name in the web build's link) to start the show; its keys and frames go
// straight to the web host.
#include "platform/web/page_run.h"
#include "show/show_driver.h"

extern "C" {

// Runs the show from a fresh program state and returns its exit status when it has ended. The
// time base starts at `start_ms` of the page's clock; `tracing` (0 or 1) asks for the trace.
int web_run(double start_ms, int tracing) {
  return veldorin::platform::run_on_page(
      start_ms, tracing != 0,
      [](veldorin::platform::Host& host) { return veldorin::run_program(host); });
}
}
