#include "show/melody.h"

// Placeholder until the melody table lands.
namespace veldorin {

void build_melody_table() {}

}  // namespace veldorin
