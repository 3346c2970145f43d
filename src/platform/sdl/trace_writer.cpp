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
  target_ = followed_path(path);
  OutputTarget found;
  if (!look_at_target(target_, found, why)) return false;
  if (!found.refusal.empty()) {
    why = found.refusal;
    return false;
  }
  replacing_ = found.replacing;
  replaced_ = found.replaced;
  if (found.direct) {
    fd_ = open_direct(target_);
    if (fd_ < 0) {
      why = std::strerror(errno);
      return false;
    }
  } else {
    const std::string folder = folder_of(target_);
    fd_ = make_hidden_file(folder, fs::path(target_).filename().string(), "", hidden_);
    if (fd_ < 0) {
      why = "cannot make a file in " + folder + ": " + std::strerror(errno);
      hidden_.clear();
      return false;
    }
    // A file replaced keeps its own mode and owner.
    if (replacing_ && !keep_mode_and_owner(fd_, replaced_)) {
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
