#include "pending_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "interrupt_cleanup.h"

namespace veldorin::render {
namespace {

namespace fs = std::filesystem;

// True when `path` is a plain file or names nothing yet, so that a finished file can take its
// place.
bool replaceable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

}  // namespace

std::string temporary_beside(const std::string& path, const std::string& suffix, int& error) {
  const fs::path p = path;
  std::string name =
      (p.parent_path() / ("." + p.filename().string() + ".XXXXXX" + suffix)).string();
  const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    error = errno;
    return {};
  }
  // As any file the tool writes: readable by others as the umask allows, not private.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  remove_on_interrupt(name);
  return name;
}

PendingFile::PendingFile(const std::string& path) {
  std::error_code ec;
  // Through a link the file it names is replaced, not the link.
  const fs::path resolved = fs::weakly_canonical(fs::absolute(path), ec);
  final_ = ec ? fs::absolute(path).string() : resolved.string();
  if (!replaceable(final_)) {
    writing_ = path;
    return;
  }
  int error = 0;
  writing_ = temporary_beside(final_, "", error);
  if (!writing_.empty()) {
    hidden_ = true;
    return;
  }
  // A file that may be written in a folder that may not: it is written where it is.
  if (::access(final_.c_str(), W_OK) == 0) {
    writing_ = final_;
    return;
  }
  error_ = std::strerror(error);
}

PendingFile::~PendingFile() {
  abandon();
}

bool PendingFile::commit() {
  if (writing_.empty()) return false;
  if (!hidden_) {
    writing_.clear();
    return true;
  }
  if (std::rename(writing_.c_str(), final_.c_str()) != 0) {
    error_ = std::strerror(errno);
    abandon();
    return false;
  }
  forget_temporary(writing_);
  writing_.clear();
  hidden_ = false;
  return true;
}

void PendingFile::abandon() {
  if (hidden_) {
    ::unlink(writing_.c_str());
    forget_temporary(writing_);
    hidden_ = false;
  }
  writing_.clear();
}

}  // namespace veldorin::render
