#include "platform/sdl/trace_writer.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/output_place.h"

namespace veldorin::platform {
namespace {

namespace fs = std::filesystem;

// The show hands its lines over in pieces of about this size: a few a second in the light show.
constexpr std::size_t HAND_OFF_BYTES = 64 * 1024;

// The trace being written, for a way out that skips the show's own end.
std::atomic<TraceWriter*> open_trace{nullptr};

// Every byte, or false with errno set.
bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) {
      errno = EIO;
      return false;
    }
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

std::string folder_of(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

std::string followed(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return path;
  const fs::path resolved = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.string() : resolved.string();
}

}  // namespace

TraceWriter::~TraceWriter() {
  std::string why;
  close(why);
}

bool TraceWriter::open(const std::string& path, std::string& why) {
  // A pipe whose reader has gone, and a file grown past the limit of `ulimit -f`, are failed
  // writes of the trace, told at the end, not the end of the show.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  path_ = path;
  target_ = followed(path);
  struct stat st {};
  bool direct = false;
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      why = "it is a folder";
      return false;
    }
    direct = !S_ISREG(st.st_mode);
    if (!direct) {
      if (const std::string refusal = refusal_to_replace(target_, st); !refusal.empty()) {
        why = refusal;
        return false;
      }
      replacing_ = true;
      replaced_ = st;
    }
  } else if (errno != ENOENT) {
    why = std::strerror(errno);
    return false;
  }
  if (direct) {
    // A FIFO waits here for its reader, as any writer into one does.
    do {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      why = std::strerror(errno);
      return false;
    }
  } else {
    const std::string folder = folder_of(target_);
    const std::string name = fs::path(target_).filename().string();
    hidden_ =
        (fs::path(folder) / ("." + name_fitting_hidden(folder, name, "") + ".XXXXXX")).string();
    fd_ = ::mkostemp(hidden_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      why = "cannot make a file in " + folder + ": " + std::strerror(errno);
      hidden_.clear();
      return false;
    }
    // As any file the show writes: readable by others as the umask allows; a file replaced
    // keeps its own mode and owner.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool moded =
        replacing_ ? keep_mode_and_owner(fd_, replaced_) : ::fchmod(fd_, 0666 & ~mask) == 0;
    if (!moded) {
      why = std::strerror(errno);
      give_up();
      return false;
    }
  }
  gathered_.reserve(HAND_OFF_BYTES * 2);
  open_ = true;
  writer_ = std::thread([this] { run(); });
  open_trace = this;
  return true;
}

void TraceWriter::add(std::string_view line) {
  if (!is_open()) return;
  const std::lock_guard lock(gathered_mutex_);
  gathered_ += line;
  gathered_ += '\n';
}

void TraceWriter::hand_off() {
  {
    const std::lock_guard lock(gathered_mutex_);
    if (gathered_.size() < HAND_OFF_BYTES) return;
  }
  send();
}

void TraceWriter::send() {
  {
    const std::lock_guard gathered(gathered_mutex_);
    if (gathered_.empty()) return;
    const std::lock_guard lock(mutex_);
    pending_ += gathered_;
    gathered_.clear();
  }
  handed_.notify_one();
}

void TraceWriter::run() {
  std::string writing;
  std::unique_lock lock(mutex_);
  for (;;) {
    handed_.wait(lock, [&] { return closing_ || !pending_.empty(); });
    writing.swap(pending_);
    const bool last = closing_;
    const bool write = !failed_;
    lock.unlock();
    // Each piece reaches the file whole, not a buffer's worth of it. After a failure nothing more
    // is written: the file will not be put in place.
    const bool ok = !write || writing.empty() || write_all(fd_, writing.data(), writing.size());
    const int error = errno;
    writing.clear();
    lock.lock();
    if (!ok && !failed_) {
      failed_ = true;
      error_ = error;
    }
    if (last && pending_.empty()) return;
  }
}

void TraceWriter::give_up() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!hidden_.empty()) ::unlink(hidden_.c_str());
  hidden_.clear();
}

bool TraceWriter::put_in_place(std::string& why) {
  // On the disk before it takes the name, so that a crash just after never leaves the name empty;
  // a file system that cannot sync (EINVAL) keeps it as well as it can.
  if (failed_) {
    why = std::strerror(error_);
  } else if (!hidden_.empty() && ::fsync(fd_) != 0 && errno != EINVAL) {
    why = std::strerror(errno);
  } else {
    // Some file systems tell a failed write only when the file is closed.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      why = std::strerror(errno);
    } else if (!hidden_.empty() && std::rename(hidden_.c_str(), target_.c_str()) != 0) {
      why = std::strerror(errno);
    } else {
      hidden_.clear();
      return true;
    }
  }
  give_up();
  return false;
}

bool TraceWriter::close(std::string& why) {
  const std::lock_guard closing(closing_mutex_);
  if (!is_open()) return true;
  TraceWriter* self = this;
  open_trace.compare_exchange_strong(self, nullptr);
  {
    const std::lock_guard gathered(gathered_mutex_);
    open_ = false;
    const std::lock_guard lock(mutex_);
    pending_ += gathered_;
    gathered_.clear();
    closing_ = true;
  }
  handed_.notify_one();
  writer_.join();
  return put_in_place(why);
}

int TraceWriter::close_open_trace() {
  TraceWriter* trace = open_trace.load();
  if (trace == nullptr) return 0;
  std::string why;
  if (trace->close(why)) return 0;
  std::fprintf(stderr, "veldorin: cannot write the trace %s: %s\n", trace->path_.c_str(),
               why.c_str());
  std::fflush(stderr);
  return 1;
}

}  // namespace veldorin::platform
