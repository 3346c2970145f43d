// What the render tool leaves running or half-written beside its outputs (a helper program, a
// temporary file) is cleaned up when the tool is interrupted (Ctrl-C, a hang-up, a kill), so that
// a stopped run leaves nothing behind.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace veldorin::render {

// Should the tool be ended by SIGINT, SIGTERM or SIGHUP, first the helpers given are ended, then
// the files given are removed. A few of each at a time; false when no room is left (that one is
// then not looked after).
bool end_on_interrupt(pid_t child);
// Holds SIGINT, SIGTERM and SIGHUP back while it lives; one that comes meanwhile is handled when
// it ends. Starting a helper and handing it to end_on_interrupt under one hold leaves no moment in
// which an interrupt could end the tool and leave the helper running.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t old_{};
};
void forget_child(pid_t child);
bool remove_on_interrupt(const std::string& path);
void forget_temporary(const std::string& path);

}  // namespace veldorin::render
