/*
 * Reduces the process's PATH to its absolute folders, in their order and without repeats, so that
 * a program looked up by name is not found relative to the current folder.
 */
#include "platform/search_path.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace veldorin::platform {

std::vector<std::string> absolute_path_entries(std::string_view path) {
  std::vector<std::string> entries;
  // An empty path or a trailing colon gives one last empty entry, which is dropped:
  // "/bin::lib:/bin" leaves "/bin".
  for (std::size_t from = 0; from <= path.size();) {
    std::size_t to = path.find(':', from);
    if (to == std::string_view::npos) to = path.size();
    const std::string_view entry = path.substr(from, to - from);
    from = to + 1;
    if (entry.empty() || entry.front() != '/') continue;
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) {
      entries.emplace_back(entry);
    }
  }
  return entries;
}

void keep_absolute_path_entries() {
  const char* path = std::getenv("PATH");
  std::string kept;
  if (path != nullptr) {
    for (const std::string& entry : absolute_path_entries(path)) {
      if (!kept.empty()) kept += ':';
      kept += entry;
    }
  }
  if (kept.empty()) {
    // An empty PATH searches the current folder; the C library's default holds only absolute
    // folders.
    const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
    // confstr counts the closing null, so 1 means an empty string; the null is cut off again
    // below.
    if (size > 1) {
      kept.resize(size);
      ::confstr(_CS_PATH, kept.data(), size);
      kept.resize(size - 1);
    } else {
      kept = "/usr/bin:/bin";
    }
  }
  if (path == nullptr || kept != path) ::setenv("PATH", kept.c_str(), 1);
}

}  // namespace veldorin::platform
