#include "show/show_state.h"

namespace veldorin {
namespace {
ShowState* the_state = new ShowState();  // lives for the whole run, never freed
}

ShowState& show_state() {
  return *the_state;
}

void reset_show_state() {
  *the_state = ShowState();
}

}  // namespace veldorin
