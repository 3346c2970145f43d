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

constexpr std::size_t BUFFER_BYTES = 1 << 16;

std::string folder_of(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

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

}  // namespace

std::string resolved_output_path(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return path;
  const fs::path resolved = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.string() : resolved.string();
}

std::string temporary_file(const std::string& folder, const std::string& name,
                           const std::string& suffix, int& error) {
  std::string hidden =
      (fs::path(folder) /
       ("." + platform::name_fitting_hidden(folder, name, suffix) + ".XXXXXX" + suffix))
          .string();
  // The name is looked after before the file exists, so that an interrupt never leaves it.
  InterruptsHeld held;
  const int fd = ::mkstemps(hidden.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    error = errno;
    return {};
  }
  // As any file the tool writes: readable by others as the umask allows, not private.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  if (!remove_on_interrupt(hidden)) {
    // Only names that the clean-up can hold are made, so that none can be left behind.
    ::unlink(hidden.c_str());
    error = hidden.size() >= 4096 ? ENAMETOOLONG : EMFILE;
    return {};
  }
  return hidden;
}

OutputFile::OutputFile(std::string what, std::string path)
    : what_(std::move(what)), path_(std::move(path)), target_(resolved_output_path(path_)) {}

OutputFile::~OutputFile() {
  if (!committed_) abandon();
}

bool OutputFile::fail(const std::string& reason) {
  if (error_.empty()) error_ = "cannot write " + what_ + " " + path_ + ": " + reason;
  return false;
}

bool OutputFile::fail_errno(int number) {
  return fail(std::strerror(number));
}

std::string OutputFile::temporary_folder() const {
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
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail("it is a folder");
    direct_ = !S_ISREG(st.st_mode);
    if (!direct_) {
      if (const std::string refusal = platform::refusal_to_replace(target_, st);
          !refusal.empty() && !replace_read_only_files) {
        return fail(refusal + " (give --force to replace it)");
      }
      replacing_ = true;
      replaced_ = st;
    }
  } else if (errno != ENOENT) {
    return fail_errno(errno);
  }
  if (direct_) {
    // A FIFO waits here for its reader, as any writer into one does.
    do {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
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
  if (buffer_.size() + size > BUFFER_BYTES && !flush()) return false;
  if (size >= BUFFER_BYTES) {
    return write_all(fd_, bytes, size) || fail_errno(errno);
  }
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return true;
}

bool OutputFile::close_checked() {
  const int fd = fd_;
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
