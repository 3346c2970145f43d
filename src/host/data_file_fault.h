// Which data file the show was loading when a fatal error ended it. The report on standard output
// names only the error and the step; a program can ask to be told the file as well, to say more
// about it elsewhere (the two programs write one more line on standard error).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace veldorin {

// Marks the file a loader works on for as long as it exists; when an error unwinds the loader,
// the file is kept as the one that failed. `placing`, when given, says what of the file is being
// put on the screen ("a picture", "strip 7 of 160"): a block that does not fit is told so.
class DataFileInUse {
 public:
  explicit DataFileInUse(std::string name, std::string placing = {});
  ~DataFileInUse();
  DataFileInUse(const DataFileInUse&) = delete;
  DataFileInUse& operator=(const DataFileInUse&) = delete;

 private:
  std::string name_;
  std::string placing_;
  int exceptions_at_start_;
};

// What is known of a data file that failed: its name, what of it was being placed (empty while it
// was read), and the system's error number of the open or read that failed (0 for none).
struct DataFileFault {
  std::uint8_t number = 0;
  std::string name;
  std::string placing;
  int system_error = 0;
};

// The system's error of the last open or read of a data file that failed, for the notice.
void note_data_file_system_error(int error);

// Called on the fatal path, after the report, with the error and the data file it came from.
using DataFileFaultNotice = std::function<void(const DataFileFault& fault)>;
void set_data_file_fault_notice(DataFileFaultNotice notice);

// Tells the notice about the file that failed, if a loader failed; called by the fatal path.
void tell_data_file_fault(std::uint8_t number);

// Called when the show makes a data file that was missing (an empty palette), with its name.
using DataFileMadeNotice = std::function<void(const std::string& name)>;
void set_data_file_made_notice(DataFileMadeNotice notice);
void tell_data_file_made(const std::string& name);

}  // namespace veldorin
