// What the render tool leaves running or half-written beside its outputs (a helper program, a
// temporary file) is cleaned up when the tool is interrupted (Ctrl-C, a hang-up, a kill), so that
// a stopped run leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <signal.h>

#include <string>

namespace veldorin::render {

// Should the tool be ended by SIGINT, SIGTERM or SIGHUP, first the helpers given are ended, then
// the files given are removed. A few of each at a time; false when no room is left (that one is
// then not looked after).
bool end_on_interrupt(pid_t child);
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

// SIGINT, SIGTERM and SIGHUP held back on the calling thread while alive. Threads started
// meanwhile keep them held back for good, so that the ending runs on the thread that started them
// and never on one holding a CreationPass.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t old_{};
};

}  // namespace veldorin::render
