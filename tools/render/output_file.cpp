/*
 * Buffers an output's bytes and writes them to a descriptor, which is a device opened directly or
 * a hidden file beside the target. open() chooses between the two, write() fills it, and commit()
 * or, for a file a helper made, commit_from() puts the result in place; abandon(), which the
 * destructor runs for an uncommitted output, removes the hidden file. The first failure is kept
 * and makes later writes and commits fail. Hidden names stay registered with the interrupt
 * clean-up until they are renamed or removed.
 */
#include "output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "interrupt_cleanup.h"
#include "platform/output_place.h"

namespace veldorin::render {
namespace {

namespace fs = std::filesystem;

using platform::folder_of;
using platform::write_all;

constexpr std::size_t BUFFER_BYTES = 1 << 16;

}  // namespace

std::string temporary_file(const std::string& folder, const std::string& name,
                           const std::string& suffix, int& error) {
  std::string hidden;
  // The name is looked after before the file exists, so that an interrupt never leaves it.
  InterruptsHeld held;
  const int fd = platform::make_hidden_file(folder, name, suffix, hidden);
  if (fd < 0) {
    error = errno;
    return {};
  }
  ::close(fd);
  if (!remove_on_interrupt(hidden)) {
    // Only names that the clean-up can hold are made, so that none can be left behind.
    ::unlink(hidden.c_str());
    // The clean-up says only that it did not take the name, so the reason is told from the length:
    // 4096 bytes or more is too long, and anything else is reported as too many files.
    error = hidden.size() >= 4096 ? ENAMETOOLONG : EMFILE;
    return {};
  }
  return hidden;
}

OutputFile::OutputFile(std::string what, std::string path)
    : what_(std::move(what)), path_(std::move(path)), target_(platform::followed_path(path_)) {}

OutputFile::~OutputFile() {
  if (!committed_) abandon();
}

// The first reason wins. The result is false so that a caller can fail and return in one
// expression.
bool OutputFile::fail(const std::string& reason) {
  if (error_.empty()) error_ = "cannot write " + what_ + " " + path_ + ": " + reason;
  return false;
}

bool OutputFile::fail_errno(int number) {
  return fail(std::strerror(number));
}

std::string OutputFile::temporary_folder() const {
  // open() sets this flag, so before that call a device too would give its own folder.
  if (!direct_) return folder_of(target_);
  std::error_code ec;
  const fs::path temporary = fs::temp_directory_path(ec);
  return ec ? std::string("/tmp") : temporary.string();
}

namespace {

// Set once from the command line, before any output is opened.
bool replace_read_only_files = false;

}  // namespace

void replace_read_only(bool replace) {
  replace_read_only_files = replace;
}

bool OutputFile::keep_identity(int fd) {
  return !replacing_ || platform::keep_mode_and_owner(fd, replaced_) || fail_errno(errno);
}

bool OutputFile::open() {
  platform::OutputTarget found;
  if (std::string why; !platform::look_at_target(target_, found, why)) return fail(why);
  if (!found.refusal.empty() && !replace_read_only_files) {
    return fail(found.refusal + " (give --force to replace it)");
  }
  direct_ = found.direct;
  replacing_ = found.replacing;
  replaced_ = found.replaced;
  if (direct_) {
    fd_ = platform::open_direct(target_);
    if (fd_ < 0) return fail_errno(errno);
  } else {
    int error = 0;
    hidden_ = temporary_file(folder_of(target_), fs::path(target_).filename().string(), "", error);
    if (hidden_.empty()) {
      return fail("cannot make a file in " + folder_of(target_) + ": " + std::strerror(error));
    }
    fd_ = ::open(hidden_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) return fail_errno(errno);
    // The file that takes the name has the mode and owner of the one it replaces.
    if (!keep_identity(fd_)) return false;
  }
  buffer_.reserve(BUFFER_BYTES);
  return true;
}

bool OutputFile::flush() {
  if (!error_.empty() || fd_ < 0) return false;
  const bool ok = write_all(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok || fail_errno(errno);
}

bool OutputFile::write(const void* data, std::size_t size) {
  if (!error_.empty() || fd_ < 0) return false;
  const auto* bytes = static_cast<const char*>(data);
  // Room is made before a large block goes straight to the descriptor, so it never overtakes
  // buffered bytes: with 10 bytes held, 65536 more make 65546 and the 10 are flushed first.
  if (buffer_.size() + size > BUFFER_BYTES && !flush()) return false;
  if (size >= BUFFER_BYTES) {
    return write_all(fd_, bytes, size) || fail_errno(errno);
  }
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return true;
}

bool OutputFile::close_checked() {
  const int fd = fd_;
  // Reset before the close, so that abandon() cannot close the same number twice, even when the
  // close fails.
  fd_ = -1;
  // Some file systems tell a failed write only when the file is closed.
  return ::close(fd) == 0 || fail_errno(errno);
}

bool OutputFile::synced(int fd) {
  // A file system that cannot be synced (EINVAL) keeps it as well as it can.
  return ::fsync(fd) == 0 || errno == EINVAL || fail_errno(errno);
}

bool OutputFile::commit() {
  if (fd_ < 0) return fail(error_.empty() ? "it was never opened" : error_);
  // On the disk before it takes the name, so that a crash just after never leaves the name empty.
  const bool written = flush() && (direct_ || synced(fd_));
  // The close stands first so that it runs even when writing failed.
  if (!close_checked() || !written) {
    abandon();
    return false;
  }
  if (!direct_) {
    if (std::rename(hidden_.c_str(), target_.c_str()) != 0) {
      fail_errno(errno);
      abandon();
      return false;
    }
    forget_temporary(hidden_);
    hidden_.clear();
  }
  committed_ = true;
  return true;
}

// The helper's file takes the target's name or is copied into the device; the hidden file from
// open() only held the place and is removed at the end. Bytes still in the buffer are not written
// on this route, so an output uses either write() with commit() or this.
bool OutputFile::commit_from(const std::string& finished) {
  bool ok = error_.empty() && (fd_ >= 0 || fail("it was never opened"));
  if (ok && direct_) {
    const int in = ::open(finished.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      ok = fail_errno(errno);
    } else {
      std::vector<char> block(BUFFER_BYTES);
      for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
          ok = fail_errno(errno);
          break;
        }
        if (got == 0) break;
        if (!write_all(fd_, block.data(), static_cast<std::size_t>(got))) {
          ok = fail_errno(errno);
          break;
        }
      }
      ::close(in);
    }
    ok = close_checked() && ok;
  } else if (ok) {
    ok = close_checked();
    // Nothing is read through it: the descriptor is needed to set mode and owner and to sync
    // before the rename.
    const int in = ok ? ::open(finished.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (ok && in < 0) ok = fail_errno(errno);
    if (in >= 0) {
      ok = keep_identity(in) && synced(in);
      ::close(in);
    }
    if (ok && std::rename(finished.c_str(), target_.c_str()) != 0) ok = fail_errno(errno);
  }
  ::unlink(finished.c_str());
  forget_temporary(finished);
  if (!ok) {
    abandon();
    return false;
  }
  if (!hidden_.empty()) {
    ::unlink(hidden_.c_str());
    forget_temporary(hidden_);
    hidden_.clear();
  }
  committed_ = true;
  return true;
}

// May be called again without effect, since the descriptor and the hidden name are reset. What a
// device has already been given stays there, and the error is kept for the caller to read.
void OutputFile::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!hidden_.empty()) {
    ::unlink(hidden_.c_str());
    forget_temporary(hidden_);
    hidden_.clear();
  }
  buffer_.clear();
}

}  // namespace veldorin::render
