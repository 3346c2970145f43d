/*
 * Finds out what stands at an output's name, makes a hidden file to write under, and pushes the
 * bytes out. look_at_target tells a FIFO or device, which open_direct opens, from a plain file,
 * whose stat it records in the form keep_mode_and_owner takes. Nothing is remembered between
 * calls.
 */
#include "platform/output_place.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace veldorin::platform {

std::string name_fitting_hidden(const std::string& folder, const std::string& name,
                                const std::string& suffix) {
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 when it fails or the folder has no limit; NAME_MAX stands in then.
  const std::size_t room = static_cast<std::size_t>(longest > 0 ? longest : NAME_MAX);
  // The dot before, and the dot and six characters after.
  constexpr std::size_t MARKS = 8;
  if (room <= MARKS + suffix.size()) return name;
  const std::size_t room_for_name = room - MARKS - suffix.size();
  if (name.size() <= room_for_name) return name;
  // With 255 bytes allowed and the suffix ".tmp", 243 are left. If byte 243, the first one
  // dropped, continues a character begun at 242, the cut moves back to 242.
  std::size_t cut = room_for_name;
  // Not inside a character of several bytes.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

int make_hidden_file(const std::string& folder, const std::string& name, const std::string& suffix,
                     std::string& hidden) {
  hidden = (std::filesystem::path(folder) /
            ("." + name_fitting_hidden(folder, name, suffix) + ".XXXXXX" + suffix))
               .string();
  // mkostemps writes the chosen characters over the X's in `hidden` itself, and needs the suffix's
  // length to find them.
  const int fd = ::mkostemps(hidden.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return -1;
  // The mask can be read only by setting it, so it is put back at once. mkostemps made the file
  // 0600; a mask of 022 turns that into 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return fd;
}

bool keep_mode_and_owner(int fd, const struct stat& replaced) {
  // The owner first: a change of owner takes the set-id bits away, which the mode then gives back.
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
    // An owner of -1 leaves the owner as it is. The result is dropped because only the mode
    // decides success.
    [[maybe_unused]] const int group_only = ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
  }
  return ::fchmod(fd, replaced.st_mode & 07777) == 0;
}

std::string refusal_to_replace(const std::string& path, const struct stat& st) {
  // A file made read-only was made so to keep it.
  if ((st.st_mode & 0222) == 0) return "it is read-only";
  // Only EACCES counts as a refusal; another failure, such as EROFS, leaves the answer empty.
  if (::access(path.c_str(), W_OK) != 0 && errno == EACCES) return "it may not be written";
  return {};
}

std::string folder_of(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

std::string followed_path(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return path;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute.string() : resolved.string();
}

bool look_at_target(const std::string& target, OutputTarget& found, std::string& why) {
  found = OutputTarget{};
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    // A missing folder on the way gives ENOENT too, so true does not promise that the file can be
    // made.
    if (errno == ENOENT) return true;  // a new file
    why = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    why = "it is a folder";
    return false;
  }
  found.direct = !S_ISREG(st.st_mode);
  if (!found.direct) {
    found.replacing = true;
    found.replaced = st;
    // A refusal still returns true: the caller has to look at `refusal` itself.
    found.refusal = refusal_to_replace(target, st);
  }
  return true;
}

int open_direct(const std::string& target) {
  int fd = -1;
  do {
    // No O_CREAT, so a name that has vanished fails instead of becoming a plain file. A signal can
    // interrupt the wait for a FIFO's reader, hence the retry.
    fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write of nothing sets no errno and would loop forever, so it is made an error here.
    if (put == 0) {
      errno = EIO;
      return false;
    }
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace veldorin::platform
