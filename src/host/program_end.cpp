#include "host/program_end.h"

#include "host/errors.h"

namespace veldorin {
namespace {

ProgramEnd registered_end = nullptr;

}  // namespace

void on_program_end(ProgramEnd end) {
  registered_end = end;
}

void end_program() {
  if (registered_end != nullptr) registered_end();
  // A registered end always throws; should one ever return, the program still ends here.
  throw ProgramExit{0};
}

}  // namespace veldorin
