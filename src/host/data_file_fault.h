// Which data file the show was loading when a fatal error ended it. The report on standard output
// names only the error and the step; a program can ask to be told the file as well, to say more
// about it elsewhere (the two programs write one more line on standard error).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace veldorin {

// Marks the file a loader works on for as long as it exists; when an error unwinds the loader,
// the file is kept as the one that failed.
class DataFileInUse {
 public:
  explicit DataFileInUse(std::string name);
  ~DataFileInUse();
  DataFileInUse(const DataFileInUse&) = delete;
  DataFileInUse& operator=(const DataFileInUse&) = delete;

 private:
  std::string name_;
  int exceptions_at_start_;
};

// Called on the fatal path, after the report, with the error and the data file it came from.
using DataFileFaultNotice = std::function<void(std::uint8_t number, const std::string& name)>;
void set_data_file_fault_notice(DataFileFaultNotice notice);

// Tells the notice about the file that failed, if a loader failed; called by the fatal path.
void tell_data_file_fault(std::uint8_t number);

}  // namespace veldorin
