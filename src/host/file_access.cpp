#include "host/file_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "host/data_file_fault.h"
#include "host/errors.h"

namespace veldorin {
namespace {

std::vector<int>& open_fds() {
  static std::vector<int> fds;
  return fds;
}

void forget(int fd) {
  auto& fds = open_fds();
  fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
}

bool directory_exists(const std::string& name) {
  const auto slash = name.find_last_of('/');
  const std::string dir =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool access_refused(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == EISDIR || err == ENXIO;
}

// Another process holding an exclusive lock on the file keeps us out, as a locked file would.
int check_not_locked(int fd) {
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      ::close(fd);
      raise_error(ERR_PERMISSION_DENIED);
    }
    return fd;  // a file system without locks: nothing holds it
  }
  ::flock(fd, LOCK_UN);
  return fd;
}

// Only a plain file is one the show can read. A directory opens for reading on this system, and a
// named pipe or a device would have its reads wait on another party, perhaps for ever: access to
// any of them is refused, as it is where a directory cannot be opened at all.
int refuse_unless_plain_file(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    raise_error(ERR_PATH_FILE_ACCESS);
  }
  // The open did not wait; the reads of a plain file may.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Opens without waiting: opening a named pipe for reading would otherwise wait for a writer. A
// name that is there but is no plain file (a device, a FIFO, a folder) is refused before it is
// opened at all, since opening some devices does something; refuse_unless_plain_file checks what
// was opened again, should the name change in between.
int open_raw(const std::string& name, int flags) {
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) raise_error(ERR_PATH_FILE_ACCESS);
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The open failed: the error that says so, with the system's reason kept for the line that tells
// the file.
[[noreturn]] void fail_open(int err, const std::string& name) {
  note_data_file_system_error(err);
  raise_error(open_error_number(err, name));
}

}  // namespace

OpenFile::OpenFile(int fd) : fd_(fd) {
  open_fds().push_back(fd);
}

OpenFile::OpenFile(OpenFile&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

OpenFile::~OpenFile() {
  close();
}

std::size_t OpenFile::read(std::uint8_t* into, std::size_t count) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < count) {
    const ssize_t n = ::read(fd_, into + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) note_data_file_system_error(errno);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void OpenFile::close() {
  if (fd_ < 0) return;
  // close_all_files may already have closed it.
  auto& fds = open_fds();
  if (std::find(fds.begin(), fds.end(), fd_) != fds.end()) {
    ::close(fd_);
    forget(fd_);
  }
  fd_ = -1;
}

std::uint8_t open_error_number(int err, const std::string& name) {
  if (err == ENOTDIR) return ERR_PATH_NOT_FOUND;
  if (err == ENOENT) return directory_exists(name) ? ERR_FILE_NOT_FOUND : ERR_PATH_NOT_FOUND;
  if (err == ETXTBSY || err == EBUSY || err == EWOULDBLOCK) return ERR_PERMISSION_DENIED;
  if (access_refused(err)) return ERR_PATH_FILE_ACCESS;
  if (err == EEXIST) return ERR_PATH_FILE_ACCESS;  // a link to nowhere, which is not followed
  return ERR_FILE_NOT_FOUND;
}

OpenFile open_for_reading(const std::string& name) {
  const int fd = open_raw(name, O_RDONLY);
  if (fd < 0) fail_open(errno, name);
  return OpenFile(check_not_locked(refuse_unless_plain_file(fd)));
}

OpenFile open_or_create(const std::string& name) {
  int fd = open_raw(name, O_RDWR);
  // Only a name that holds nothing at all is created: a link that points nowhere is not followed
  // to make a file wherever it points. A file that is not there cannot be opened another way, so
  // a refused creation (a folder that may not be written) is the failure to report.
  if (fd < 0 && errno == ENOENT) {
    fd = open_raw(name, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0) fail_open(errno, name);
    tell_data_file_made(name);
  }
  if (fd < 0 && access_refused(errno)) fd = open_raw(name, O_WRONLY);
  if (fd < 0 && access_refused(errno)) fd = open_raw(name, O_RDONLY);
  if (fd < 0) fail_open(errno, name);
  return OpenFile(check_not_locked(refuse_unless_plain_file(fd)));
}

void close_all_files() {
  for (int fd : open_fds()) ::close(fd);
  open_fds().clear();
}

int open_file_count() {
  return static_cast<int>(open_fds().size());
}

}  // namespace veldorin
