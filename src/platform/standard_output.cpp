/*
 * Puts text on descriptor 1 and keeps the first failure's errno, shared by the stream buffer and
 * the failure text. Nothing is written after that failure, so no later output follows a gap.
 */
#include "platform/standard_output.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pipe_signal_held.h"

namespace veldorin::platform {
namespace {

int first_error = 0;
bool closed_from_start = false;

}  // namespace

bool write_standard_output(std::string_view text) {
  // Set only here, so a program that never writes has no failure to tell.
  if (closed_from_start && first_error == 0) first_error = EBADF;
  if (first_error != 0) return false;
  PipeSignalHeld held;
  const char* bytes = text.data();
  std::size_t left = text.size();
  // A write may take part of the text: 4 of 10 bytes put leaves 6 for the next round.
  while (left > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, bytes, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A result of 0 sets no errno, hence EIO.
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
  // 0 even when some bytes went out before the failure.
  return write_standard_output(std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
}

}  // namespace veldorin::platform
