// A scratch folder of a test's own, new and empty, under the system's folder for temporary files
// ($TMPDIR when it is set).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace veldorin::testing {

inline std::filesystem::path make_scratch_dir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch folder " + pattern);
  }
  return pattern;
}

}  // namespace veldorin::testing
