// Files in the current directory, opened and closed within one operation. Every refusal to open
// maps to the run-time error the show reports for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace veldorin {

// An open file; the registry of open files lets the fatal path close whatever is still open.
class OpenFile {
 public:
  OpenFile() = default;
  explicit OpenFile(int fd);
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  // Reads up to `count` bytes; fewer at the end of the file. A read the file refuses (a file open
  // for writing only) reads nothing.
  std::size_t read(std::uint8_t* into, std::size_t count);
  void close();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens for reading. Refusals: "Path not found" when a directory of the path does not exist,
// "Permission denied" when another process holds a lock on the file, "Path/File access error"
// when access is refused otherwise or the name is not a plain file (a directory, a named pipe, a
// device), "File not found" when the file does not exist and for every
// other failure.
OpenFile open_for_reading(const std::string& name);

// Opens for reading and writing, creating a missing file empty; when access is refused, tries
// write access only and then read access only. Refusals as open_for_reading, except that a
// missing file is created rather than reported; a link that points nowhere is refused ("Path/File
// access error"), not followed to create its target.
OpenFile open_or_create(const std::string& name);

// The run-time error for an open that failed with the system error `err` (errno).
std::uint8_t open_error_number(int err, const std::string& name);

// Closes every file still open.
void close_all_files();

// How many files are open now (for tests).
int open_file_count();

}  // namespace veldorin
