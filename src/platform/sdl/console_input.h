// Standard input and the terminal as the live host uses them. When standard input is redirected
// (a pipe, a file, a socket, a device), the show's keys are its bytes, one per read, and its end
// ends the show. A terminal, /dev/null or a closed input gives no keys: they come from the window.
// The terminal still answers the fatal report's key prompt, in a mode without echo that is undone
// afterwards.
#pragma once

#include <termios.h>

#include "platform/host.h"

namespace veldorin::platform {

// True when the bytes of `fd` are the show's keys: anything open but a terminal and /dev/null.
bool input_is_redirected(int fd);

// One byte of `fd` without waiting: a key, the end of the input, or none when nothing has
// arrived yet.
KeyRead read_input_byte(int fd);

// True when `fd` is a terminal.
bool is_terminal(int fd);

// For its lifetime the terminal on `fd` delivers each key at once, without echo, with Ctrl-C as a
// key like any other; the terminal is left as it was found, also by a process that must end on
// the spot (restore_terminal_at_once).
class SingleKeyTerminal {
 public:
  explicit SingleKeyTerminal(int fd);
  ~SingleKeyTerminal();
  SingleKeyTerminal(const SingleKeyTerminal&) = delete;
  SingleKeyTerminal& operator=(const SingleKeyTerminal&) = delete;

  // Throws away whatever was typed and not yet read.
  void discard_typed();
  // Takes one typed key if there is one; false otherwise.
  bool take_key();

 private:
  int fd_;
  bool changed_ = false;
  termios saved_{};
};

// From any thread, when the process must end at once without its usual order: a terminal that a
// SingleKeyTerminal holds gets its modes back.
void restore_terminal_at_once();

}  // namespace veldorin::platform
