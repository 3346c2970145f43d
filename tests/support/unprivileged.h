// File modes bind only for an ordinary user: root reads an unreadable file and writes into a
// read-only folder. Cases about refused access therefore run, when the tests run as root, in a
// child that has given root up for the unprivileged user "nobody".
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace veldorin::testing {

inline constexpr uid_t NOBODY_ID = 65534;

inline bool running_as_root() {
  return ::geteuid() == 0;
}

// In a child: gives root up for good. False when the system refuses.
inline bool give_root_up() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(NOBODY_ID) == 0 && ::setuid(NOBODY_ID) == 0 &&
         ::setuid(0) != 0;
}

// Makes `path` and everything under it belong to the user the refused-access cases run as, so
// that its modes are the owner's modes there, as for a user running the show in a folder of their
// own. Nothing to do when the tests are not root.
inline void hand_to_unprivileged_user(const std::filesystem::path& path) {
  if (!running_as_root()) return;
  namespace fs = std::filesystem;
  ::lchown(path.c_str(), NOBODY_ID, NOBODY_ID);
  if (!fs::is_directory(fs::symlink_status(path))) return;
  for (const auto& entry : fs::recursive_directory_iterator(path)) {
    ::lchown(entry.path().c_str(), NOBODY_ID, NOBODY_ID);
  }
}

// Runs `body` where file modes bind: in this process for an ordinary user, in a child without
// root's privileges for root. Its result; false also when root could not be given up.
inline bool run_where_modes_bind(const std::function<bool()>& body) {
  if (!running_as_root()) return body();
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (!give_root_up()) ::_exit(2);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace veldorin::testing
