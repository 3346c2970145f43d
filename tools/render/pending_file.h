// An output of the render tool is written under a hidden name beside its own and put in place
// whole when it is finished: a run that fails, or is interrupted, never leaves half a file at the
// name, and a file already there keeps what it held.
#pragma once

#include <string>

namespace veldorin::render {

class PendingFile {
 public:
  // Makes the hidden file beside `path` (through any link, beside the file the link names). A path
  // that names something other than a plain file (a terminal, a pipe, /dev/null) is written
  // directly: it cannot be replaced, and nothing is left half-written in it. So is a file that
  // may be written in a folder that may not.
  explicit PendingFile(const std::string& path);
  // Removes the hidden file unless it was put in place.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Where to write; empty when the hidden file could not be made (see error()).
  const std::string& writing_path() const { return writing_; }
  // Puts the written file in place. False (see error()) when it cannot be; the hidden file is
  // then removed.
  bool commit();
  // Gives up: the hidden file goes, the name keeps what it held.
  void abandon();

  // Why the last step failed, as the system says it.
  const std::string& error() const { return error_; }

 private:
  std::string final_;
  std::string writing_;
  bool hidden_ = false;  // writing_ is a hidden file of ours, not the path itself
  std::string error_;
};

// An unused hidden name beside `path`, ending in `suffix`; the file is made empty, with the modes
// any new file of the tool gets, and is removed should the tool be interrupted. Empty, with the
// system's error number in `error`, when the folder cannot be written.
std::string temporary_beside(const std::string& path, const std::string& suffix, int& error);

}  // namespace veldorin::render
