#include "platform/sdl/console_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace veldorin::platform {
namespace {

// The terminal a SingleKeyTerminal holds, for an end on the spot.
struct HeldTerminal {
  std::mutex mutex;
  bool held = false;
  int fd = -1;
  termios saved{};
};

HeldTerminal& held_terminal() {
  static HeldTerminal held;
  return held;
}

}  // namespace

bool input_is_redirected(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;  // closed
  if (isatty(fd) == 1) return false;
  // /dev/null is what a program started from a desktop menu gets: no keys come from it.
  struct stat null {};
  if (S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
      info.st_rdev == null.st_rdev) {
    return false;
  }
  return true;
}

KeyRead read_input_byte(int fd) {
  KeyRead k;
  pollfd p{fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return k;
  std::uint8_t byte = 0;
  ssize_t got = 0;
  do {
    got = read(fd, &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (got == 1) {
    k.status = KeyRead::Status::key;
    k.codes = {byte, 0};
    k.length = 1;
  } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
    // The end of the input, or an input that can no longer be read: either way no key will come.
    k.status = KeyRead::Status::end_of_input;
  }
  return k;
}

bool is_terminal(int fd) {
  return isatty(fd) == 1;
}

bool is_foreground_terminal(int fd) {
  return isatty(fd) == 1 && tcgetpgrp(fd) == getpgrp();
}

SingleKeyTerminal::SingleKeyTerminal(int fd, bool keep_signals) : fd_(fd) {
  if (tcgetattr(fd_, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  if (!keep_signals) raw.c_lflag &= static_cast<tcflag_t>(~ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  HeldTerminal& held = held_terminal();
  const std::lock_guard lock(held.mutex);
  changed_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  if (changed_ && !held.held) {
    held.held = true;
    held.fd = fd_;
    held.saved = saved_;
    registered_ = true;
  }
}

SingleKeyTerminal::~SingleKeyTerminal() {
  if (!changed_) return;
  HeldTerminal& held = held_terminal();
  const std::lock_guard lock(held.mutex);
  tcsetattr(fd_, TCSANOW, &saved_);
  if (registered_) held.held = false;
}

void restore_terminal_at_once() {
  HeldTerminal& held = held_terminal();
  const std::lock_guard lock(held.mutex);
  if (held.held) tcsetattr(held.fd, TCSANOW, &held.saved);
  held.held = false;
}

void SingleKeyTerminal::discard_typed() {
  tcflush(fd_, TCIFLUSH);
}

bool SingleKeyTerminal::take_key() {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  // An escape sequence (a cursor key) arrives as several bytes: it is one key press. A terminal
  // that has gone away answers too, since no key can come from it any more.
  std::uint8_t buffer[16];
  if (p.revents & POLLIN) {
    [[maybe_unused]] const auto got = read(fd_, buffer, sizeof buffer);
  }
  return true;
}

void append_typed_keys(const std::uint8_t* bytes, std::size_t count,
                       std::deque<std::uint8_t>& keys) {
  constexpr std::uint8_t ESCAPE = 0x1B;
  std::size_t i = 0;
  while (i < count) {
    if (bytes[i] != ESCAPE) {
      keys.push_back(bytes[i++]);
      continue;
    }
    if (i + 1 == count) {
      keys.push_back(ESCAPE);
      break;
    }
    // ESC [ ... final, ESC O letter (cursor and function keys), or ESC and one key (Alt with it).
    const std::uint8_t intro = bytes[i + 1];
    i += 2;
    if (intro == '[') {
      while (i < count && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
      ++i;
    } else if (intro == 'O') {
      ++i;
    }
  }
}

TerminalKeys::TerminalKeys(int fd) : fd_(fd), terminal_(fd, true) {
  terminal_.discard_typed();
}

void TerminalKeys::take_typed() {
  if (gone_) return;
  pollfd p{fd_, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return;
  std::uint8_t buffer[64];
  ssize_t got = 0;
  do {
    got = ::read(fd_, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    append_typed_keys(buffer, static_cast<std::size_t>(got), pending_);
  } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
    // Hung up: no key will come, and a wait on it would end at once every time.
    gone_ = true;
  }
}

KeyRead TerminalKeys::read() {
  if (pending_.empty()) take_typed();
  KeyRead k;
  if (pending_.empty()) return k;
  k.status = KeyRead::Status::key;
  k.codes = {pending_.front(), 0};
  k.length = 1;
  pending_.pop_front();
  return k;
}

}  // namespace veldorin::platform
