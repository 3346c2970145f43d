// The end of the program as host/ reaches it. The show's orderly end lives above host/, so the
// show hands it over at start (as an at-exit list is filled by the program it ends); the end of a
// redirected input and the fatal path then end through exactly the show's steps without host/
// knowing the show.
#pragma once

namespace veldorin {

// What ends the program in order; it ends by throwing ProgramExit and never returns.
using ProgramEnd = void (*)();

// Registers the show's end. The outermost frame registers it at every program start.
void on_program_end(ProgramEnd end);

// Runs the registered end. With none registered (a host/ operation run on its own) the program
// ends at once, as an end with nothing to close would.
[[noreturn]] void end_program();

}  // namespace veldorin
