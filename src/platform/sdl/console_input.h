// Standard input and the terminal as the live host uses them. When standard input is redirected
// (a pipe, a file, a socket, a device), the show's keys are its bytes, one per read, and its end
// ends the show. A terminal, /dev/null or a closed input gives no keys: they come from the window.
// The terminal still answers the fatal report's key prompt, in a mode without echo that is undone
// afterwards.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/host.h"

namespace veldorin::platform {

// True when the bytes of `fd` are the show's keys: anything open but a terminal and /dev/null.
bool input_is_redirected(int fd);

// One byte of `fd` without waiting: a key, the end of the input, or none when nothing has
// arrived yet.
KeyRead read_input_byte(int fd);

// True when `fd` is a terminal.
bool is_terminal(int fd);

// True when `fd` is a terminal this process stands in the foreground of: one it may set and read
// without being stopped for it.
bool is_foreground_terminal(int fd);

// For its lifetime the terminal on `fd` delivers each key at once, without echo, with Ctrl-C as a
// key like any other unless `keep_signals`; the terminal is left as it was found, also by a
// process that must end on the spot (restore_terminal_at_once). One may be held inside another:
// the outermost has the modes to put back on the spot.
class SingleKeyTerminal {
 public:
  explicit SingleKeyTerminal(int fd, bool keep_signals = false);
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
  bool registered_ = false;
  termios saved_{};
};

// The keys of a terminal on `fd` for a show whose window gives none (another program's window):
// each byte typed is a key at once, without echo, while Ctrl-C and Ctrl-Z keep their signals.
// Escape is a key of its own; the several bytes a cursor or function key sends at once are one
// press the show has no use for, and are dropped. A terminal that has gone away gives no more.
class TerminalKeys {
 public:
  explicit TerminalKeys(int fd);

  // The descriptor to wait on for keys, or -1 once the terminal is gone.
  int fd() const { return gone_ ? -1 : fd_; }
  bool has_key() const { return !pending_.empty(); }
  // One key without waiting, or none.
  KeyRead read();

 private:
  void take_typed();

  int fd_;
  SingleKeyTerminal terminal_;
  std::deque<std::uint8_t> pending_;
  bool gone_ = false;
};

// The keys in what a terminal delivered at once: its bytes, but an escape sequence (ESC with
// what follows it in the same delivery) is dropped and a lone ESC is the Escape key.
void append_typed_keys(const std::uint8_t* bytes, std::size_t count,
                       std::deque<std::uint8_t>& keys);

// From any thread, when the process must end at once without its usual order: a terminal that a
// SingleKeyTerminal holds gets its modes back.
void restore_terminal_at_once();

}  // namespace veldorin::platform
