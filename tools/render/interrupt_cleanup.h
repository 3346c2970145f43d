// What the render tool leaves running or half-written beside its outputs (a helper program, a
// temporary file) is cleaned up when the tool is interrupted (Ctrl-C, a hang-up, a kill, any signal
// that would end it), so that a stopped run leaves nothing behind.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace veldorin::render {

// Should the tool be ended by SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2 or SIGALRM, first
// the helpers given are ended, then the files given are removed. A few of each at a time; false
// when no room is left (that one is then not looked after).
bool end_on_interrupt(pid_t child);
// Holds those signals back while it lives; one that comes meanwhile is handled when
// it ends. Starting a helper and handing it to end_on_interrupt under one hold leaves no moment in
// which an interrupt could end the tool and leave the helper running. Threads started under a
// hold keep the signals held back for good, so that the ending never runs on one of them (one
// that may hold a CreationPass).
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

// A folder being filled: on such an ending it is removed with everything in it, after the files
// other threads are creating in it (each under a CreationPass) are done; a pass asked for after
// that is refused, so nothing new appears in it.
bool remove_folder_on_interrupt(const std::string& path);
void forget_folder(const std::string& path);

class CreationPass {
 public:
  CreationPass();
  ~CreationPass();
  CreationPass(const CreationPass&) = delete;
  CreationPass& operator=(const CreationPass&) = delete;
  // False once the tool is being ended: create nothing.
  explicit operator bool() const { return granted_; }

 private:
  bool granted_;
};

}  // namespace veldorin::render
