#include "platform/sdl/trace_writer.h"

#include <cerrno>
#include <cstring>

namespace veldorin::platform {
namespace {

// The show hands its lines over in pieces of about this size: a few a second in the light show.
constexpr std::size_t HAND_OFF_BYTES = 64 * 1024;

}  // namespace

TraceWriter::~TraceWriter() {
  std::string why;
  close(why);
}

bool TraceWriter::open(const std::string& path, std::string& why) {
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  gathered_.reserve(HAND_OFF_BYTES * 2);
  writer_ = std::thread([this] { run(); });
  return true;
}

void TraceWriter::add(std::string_view line) {
  if (file_ == nullptr) return;
  gathered_ += line;
  gathered_ += '\n';
}

void TraceWriter::hand_off() {
  if (gathered_.size() < HAND_OFF_BYTES) return;
  send();
}

void TraceWriter::send() {
  if (gathered_.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    pending_ += gathered_;
  }
  gathered_.clear();
  handed_.notify_one();
}

void TraceWriter::run() {
  std::string writing;
  std::unique_lock lock(mutex_);
  for (;;) {
    handed_.wait(lock, [&] { return closing_ || !pending_.empty(); });
    writing.swap(pending_);
    const bool last = closing_;
    lock.unlock();
    // Each piece reaches the file whole, not a buffer's worth of it: a reader of the file sees the
    // lines a moment after they were handed over.
    const bool ok = writing.empty() ||
                    (std::fwrite(writing.data(), 1, writing.size(), file_) == writing.size() &&
                     std::fflush(file_) == 0);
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

bool TraceWriter::close(std::string& why) {
  if (file_ == nullptr) return true;
  {
    const std::lock_guard lock(mutex_);
    pending_ += gathered_;
    closing_ = true;
  }
  gathered_.clear();
  handed_.notify_one();
  writer_.join();
  const bool flushed = std::fflush(file_) == 0;
  const int flush_error = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failed_ || !flushed || !closed) {
    why = std::strerror(failed_ ? error_ : (flushed ? errno : flush_error));
    return false;
  }
  return true;
}

}  // namespace veldorin::platform
