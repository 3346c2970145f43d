// The one way the render tool writes an output. A plain file, or a name where nothing is yet, is
// written under a hidden name beside it and put in place whole only once every byte is written,
// on the disk, and the file closed without error; through a link the linked file is written the
// same way and the link stays. A device or a FIFO, which cannot be replaced, is written directly.
// Whatever fails leaves what was at the name as it was, and is told in one line naming the output,
// the file and the reason. A file replaced keeps its mode, and its owner where the tool may give
// it one; a read-only file is replaced only when the tool is asked to (replace_read_only).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veldorin::render {

class OutputFile {
 public:
  // `what` names the output in the line that tells a failure ("the trace", "the snapshot at 2 s").
  OutputFile(std::string what, std::string path);
  // Gives up unless committed: the hidden file goes, the name keeps what it held.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes the hidden file, or opens the device. False (see error()) when it cannot be done.
  bool open();
  // Buffered; false from the first failed write on, with the reason kept for error().
  bool write(const void* data, std::size_t size);
  bool write(const std::vector<std::uint8_t>& bytes) { return write(bytes.data(), bytes.size()); }
  // Writes what is left, closes and puts the file in place. False (see error()) when any of it
  // fails; the name then keeps what it held.
  bool commit();
  // Puts a file finished elsewhere by a helper program (in temporary_folder()) in its place: by
  // renaming it over a plain file, by copying it into a device. The finished file goes either way.
  bool commit_from(const std::string& finished);
  void abandon();

  // A folder where a helper may make files that can be put in place by commit_from: beside the
  // file for a plain file, the system's temporary folder for a device.
  std::string temporary_folder() const;
  // The name the output was asked for, as given, and the file that is written.
  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }
  // "cannot write <what> <path>: <reason>", or empty while nothing failed.
  const std::string& error() const { return error_; }
  // Tells a failure of this output found by its writer.
  bool fail(const std::string& reason);

 private:
  bool fail_errno(int number);
  bool flush();
  bool synced(int fd);
  bool close_checked();
  bool keep_identity(int fd);

  std::string what_;
  std::string path_;
  std::string target_;
  std::string hidden_;
  int fd_ = -1;
  bool direct_ = false;
  bool committed_ = false;
  bool replacing_ = false;   // a plain file is at the name
  struct stat replaced_ {};  // and this is what it was

  std::vector<char> buffer_;
  std::string error_;
};

// Whether read-only files at an output's name are replaced (--force), for every output from now on.
void replace_read_only(bool replace);

// An unused hidden name in `folder` made from `name`, ending in `suffix`; the file is made empty,
// with the modes any new file of the tool gets, and is removed should the tool be interrupted.
// Empty, with the system's error number in `error`, when the folder cannot be written.
std::string temporary_file(const std::string& folder, const std::string& name,
                           const std::string& suffix, int& error);

}  // namespace veldorin::render
