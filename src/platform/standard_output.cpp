#include "platform/standard_output.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veldorin::platform {
namespace {

int first_error = 0;
bool closed_from_start = false;

// Holds SIGPIPE back while alive, so that a pipe whose reader has gone is a failed write (EPIPE)
// and not the end of the program; the signal that write raised is taken off again, unless one was
// already waiting.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalHeld() {
    if (raised_ && !was_pending_) {
      const timespec no_wait{};
      while (sigtimedwait(&pipe_, nullptr, &no_wait) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
  void raised() { raised_ = true; }

 private:
  sigset_t pipe_{};
  sigset_t old_{};
  bool was_pending_ = false;
  bool raised_ = false;
};

}  // namespace

bool write_standard_output(std::string_view text) {
  if (closed_from_start && first_error == 0) first_error = EBADF;
  if (first_error != 0) return false;
  PipeSignalHeld held;
  const char* bytes = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, bytes, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      first_error = put < 0 ? errno : EIO;
      if (first_error == EPIPE) held.raised();
      return false;
    }
    bytes += put;
    left -= static_cast<std::size_t>(put);
  }
  return true;
}

void note_standard_output_closed() {
  closed_from_start = true;
}

std::string standard_output_failure() {
  if (first_error == 0) return {};
  if (first_error == EBADF) return "it is closed";
  return std::strerror(first_error);
}

CheckedStandardOutput::int_type CheckedStandardOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return write_standard_output(std::string_view(&byte, 1)) ? c : traits_type::eof();
}

std::streamsize CheckedStandardOutput::xsputn(const char* s, std::streamsize n) {
  return write_standard_output(std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
}

}  // namespace veldorin::platform
