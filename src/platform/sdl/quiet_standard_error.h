// Libraries probing for a window system or a sound card write their own complaints to standard
// error; the show says in one line of its own what it found. While one of these lives, standard
// error goes nowhere. Only for the start, before the show's thread runs.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace veldorin::platform {

class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace veldorin::platform
