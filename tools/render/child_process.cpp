/*
 * Runs a helper program through posix_spawnp, feeds it over a pipe and turns the way it ended into
 * one line of text. The order is start, then any number of writes, then finish, which must come
 * before another start because the object holds one process id and one pipe end. While the helper
 * runs, its id is also registered with the interrupt clean-up. find_program is a separate PATH
 * search that starts nothing.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "interrupt_cleanup.h"
#include "platform/pipe_signal_held.h"
#include "platform/search_path.h"

extern char** environ;

namespace veldorin::render {
namespace {

std::string program_name(const std::vector<std::string>& argv) {
  return argv.empty() ? std::string("(nothing)") : argv.front();
}

// The first line with something on it, which with ffmpeg names the cause (the lines after it tell
// what could not be done because of it), without the "[muxer @ 0x...] " tag in front.
std::string first_line(std::FILE* file) {
  if (file == nullptr) return {};
  std::string text;
  // The helper wrote through a duplicate of this descriptor, which shares its file position, so
  // reading has to go back to the start.
  std::rewind(file);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::size_t from = text.find_first_not_of("\r\n ");
  if (from == std::string::npos) return {};
  // Without a line end the search gives npos, and the length is still large enough to take the
  // rest of the text.
  std::string line = text.substr(from, text.find_first_of("\r\n", from) - from);
  if (line.front() == '[') {
    const auto close = line.find("] ");
    // The " @ " must come before the bracket closes: "[mp4 @ 0x1] No space" becomes "No space",
    // while "[error] No space" stays whole.
    if (close != std::string::npos && line.find(" @ ") < close) line.erase(0, close + 2);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

ChildProcess::~ChildProcess() {
  std::string ignored;
  // Waits for the helper rather than killing it, so destruction can block until it ends.
  if (running()) finish(ignored);
  if (errors_ != nullptr) std::fclose(errors_);
}

bool ChildProcess::start(const std::vector<std::string>& argv, bool feed_input,
                         std::string& error) {
  not_found_ = false;
  if (argv.empty()) {
    error = "no program to start";
    return false;
  }
  // input[0] becomes the helper's standard input. input[1] stays -1 when nothing is fed, which
  // makes write return false at once.
  int input[2] = {-1, -1};
  if (feed_input) {
    // Close-on-exec keeps the write end out of the helper; holding it itself, the helper would
    // never see the end of its input.
    if (::pipe2(input, O_CLOEXEC) != 0) {
      error = std::string("cannot make a pipe: ") + std::strerror(errno);
      return false;
    }
  } else {
    input[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input[0] < 0) {
      error = std::string("cannot open /dev/null: ") + std::strerror(errno);
      return false;
    }
  }
  if (errors_ != nullptr) std::fclose(errors_);
  // May be null. The helper then keeps the tool's own standard error, and finish reports only how
  // it ended.
  errors_ = std::tmpfile();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errors_ != nullptr) posix_spawn_file_actions_adddup2(&actions, fileno(errors_), 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Files the tool has open (the trace, pictures) are none of the helper's business.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Blocked and ignored signals are inherited by a new program, so the mask is emptied and these
  // two signals are put back to their default action.
  sigset_t none, at_default;
  sigemptyset(&none);
  sigemptyset(&at_default);
  sigaddset(&at_default, SIGPIPE);
  sigaddset(&at_default, SIGXFSZ);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &at_default);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // posix_spawnp wants writable strings and a closing null. `args` points into `copy`, which must
  // stay unchanged until the call is over.
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  // The helper starts with no signal held (the attributes above); the tool holds interrupts
  // until it has handed the helper to its clean-up.
  InterruptsHeld held;
  // The error number is the return value; errno is not used for it.
  const int rc = posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(input[0]);
  if (rc != 0) {
    // A failed spawn leaves the id unspecified, and running() must be false.
    pid_ = -1;
    not_found_ = rc == ENOENT;
    if (input[1] >= 0) ::close(input[1]);
    error = "cannot start " + program_name(argv) + ": " +
            (rc == ENOENT ? std::string("not installed (not found on PATH)")
                          : std::string(std::strerror(rc)));
    return false;
  }
  // This process has closed its read end, so writes fail with EPIPE once the helper's end is gone
  // too.
  input_fd_ = input[1];
  end_on_interrupt(pid_);
  return true;
}

bool ChildProcess::write(const void* data, std::size_t size) {
  if (input_fd_ < 0) return false;
  platform::PipeSignalHeld block;
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(input_fd_, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      // A broken pipe raises SIGPIPE along with EPIPE, so the guard is told that one came.
      if (errno == EPIPE) block.raised();
      // It no longer reads: stop feeding it, and let finish tell why.
      ::close(input_fd_);
      input_fd_ = -1;
      return false;
    }
    // A write may take only part: of 100000 bytes with 65536 taken, 34464 remain for the next
    // round.
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool ChildProcess::finish(std::string& error) {
  // Closed before waiting, since a helper that reads to the end of its input would otherwise never
  // exit and waitpid would block for good.
  if (input_fd_ >= 0) {
    ::close(input_fd_);
    input_fd_ = -1;
  }
  if (pid_ <= 0) {
    error = "not running";
    return false;
  }
  int status = 0;
  pid_t got = 0;
  while ((got = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  // Once waited for, the id can be given to another process, so the clean-up must no longer hold
  // it.
  forget_child(pid_);
  pid_ = -1;
  if (got < 0) {
    error = std::string("lost track of it: ") + std::strerror(errno);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                            : "was ended by signal " + std::to_string(WTERMSIG(status));
  // Exit status 1 with "bad file" on standard error gives "exited with status 1: bad file".
  if (const std::string line = first_line(errors_); !line.empty()) error += ": " + line;
  return false;
}

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (name.empty() || name.find('/') != std::string::npos || path == nullptr) return {};
  for (const std::string& folder : platform::absolute_path_entries(path)) {
    const std::string candidate = folder + "/" + name;
    struct stat st {};
    // The regular file test matters because folders can pass X_OK as well. stat follows links, so
    // a link to a program counts.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

}  // namespace veldorin::render
