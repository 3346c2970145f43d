#include "platform/output_place.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>

namespace veldorin::platform {

std::string name_fitting_hidden(const std::string& folder, const std::string& name,
                                const std::string& suffix) {
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t room = static_cast<std::size_t>(longest > 0 ? longest : NAME_MAX);
  // The dot before, and the dot and six characters after.
  constexpr std::size_t MARKS = 8;
  if (room <= MARKS + suffix.size()) return name;
  const std::size_t room_for_name = room - MARKS - suffix.size();
  if (name.size() <= room_for_name) return name;
  std::size_t cut = room_for_name;
  // Not inside a character of several bytes.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

bool keep_mode_and_owner(int fd, const struct stat& replaced) {
  // The owner first: a change of owner takes the set-id bits away, which the mode then gives back.
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
    [[maybe_unused]] const int group_only = ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
  }
  return ::fchmod(fd, replaced.st_mode & 07777) == 0;
}

std::string refusal_to_replace(const std::string& path, const struct stat& st) {
  // A file made read-only was made so to keep it.
  if ((st.st_mode & 0222) == 0) return "it is read-only";
  if (::access(path.c_str(), W_OK) != 0 && errno == EACCES) return "it may not be written";
  return {};
}

}  // namespace veldorin::platform
