// veldorin: the show as a viewer runs it. It reads no command line and no configuration, and
// reads its data files from the current directory.
#include "platform/live_host.h"
#include "show/show_driver.h"

int main() {
  return veldorin::platform::run_on_live_host(
      [](veldorin::platform::Host& host) { return veldorin::run_program(host); },
      [] { veldorin::end_show(); });
}
