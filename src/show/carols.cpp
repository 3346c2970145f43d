#include "show/carols.h"

// Placeholder until the carols land.
namespace veldorin {

void carol_feeder() {}
void run_finale() {}

}  // namespace veldorin
