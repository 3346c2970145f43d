// Scratch folders of the tests, new and empty, under the system's folder for temporary files
// ($TMPDIR when it is set), each removed with everything in it when the test process that made it
// ends, however its test ended (a failed assertion returns early).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace veldorin::testing {

// The folders a test process made, removed as it ends (a forked child leaves through _exit and
// removes nothing; one that returns from main is not the owner).
class ScratchDirs {
 public:
  void add(const std::filesystem::path& dir) { dirs_.push_back(dir); }
  ~ScratchDirs() {
    if (::getpid() != owner_) return;
    for (const auto& dir : dirs_) {
      std::error_code ignored;
      // A test may have left a folder it made read-only: opened up again first.
      for (auto it = std::filesystem::recursive_directory_iterator(dir, ignored);
           !ignored && it != std::filesystem::recursive_directory_iterator();
           it.increment(ignored)) {
        if (it->symlink_status(ignored).type() == std::filesystem::file_type::directory) {
          std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                       std::filesystem::perm_options::add, ignored);
        }
      }
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
      std::filesystem::remove_all(dir, ignored);
    }
  }

 private:
  pid_t owner_ = ::getpid();
  std::vector<std::filesystem::path> dirs_;
};

inline ScratchDirs& scratch_dirs() {
  static ScratchDirs made;
  return made;
}

// A folder of its own for a test: "<prefix>-XXXXXX".
inline std::filesystem::path make_scratch_dir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch folder " + pattern);
  }
  scratch_dirs().add(pattern);
  return pattern;
}

// A small file at `file`, its folders made first: for a test that needs a name to be there.
inline void touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

}  // namespace veldorin::testing
