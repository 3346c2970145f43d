#include "host/data_file_report.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

#include "host/errors.h"
#include "platform/data_folder.h"

namespace veldorin {
namespace fs = std::filesystem;
namespace {

// Why a file that could not be opened for the show was refused, as the folder now shows it.
std::string refusal(const fs::path& file) {
  std::error_code error;
  const fs::file_status link = fs::symlink_status(file, error);
  if (!fs::exists(link)) return "missing, and the folder may not be written to make it";
  const fs::file_status target = fs::status(file, error);
  if (!fs::exists(target)) return "a link to nowhere";
  if (fs::is_directory(target)) return "a folder, not a file";
  if (!fs::is_regular_file(target)) return "not a plain file";
  return "may not be read";
}

std::string reason(const DataFileFault& fault, const fs::path& file) {
  const int system_error = fault.system_error;
  // Reports share their numbers among several causes: the system's own error tells them apart.
  if (system_error == ELOOP) return "a loop of links";
  switch (fault.number) {
    case ERR_FILE_NOT_FOUND:
      if (system_error != 0 && system_error != ENOENT) {
        return std::string("cannot be opened: ") + std::strerror(system_error);
      }
      return "no such file";
    case ERR_PATH_NOT_FOUND:
      return "no such file, nor the folder";
    case ERR_BAD_FILE_MODE:
      if (system_error != 0) return std::string("cannot be read: ") + std::strerror(system_error);
      return "shorter than its header says";
    case ERR_PERMISSION_DENIED:
      return "locked by another program";
    case ERR_PATH_FILE_ACCESS:
      return refusal(file);
    case ERR_ILLEGAL_FUNCTION_CALL:
      if (!fault.placing.empty()) {
        return "holds " + fault.placing + " that does not fit its place on the screen";
      }
      return "holds more than the show has room for";
    default:
      return std::string(error_message(fault.number));
  }
}

// The folder the show was put in, for the lines told after it has gone.
fs::path& entered_folder() {
  static fs::path folder;
  return folder;
}

// The folder the show reads, as the lines name it: the current one, or the one entered when the
// current one can no longer be told (removed while the show ran).
fs::path folder_read() {
  std::error_code error;
  fs::path folder = fs::current_path(error);
  if (!error) return folder;
  return entered_folder().empty() ? fs::path(".") : entered_folder();
}

// The names in `folder` that are `name` under another case, as the end of a line says them.
std::string other_case_note(const fs::path& folder, std::string_view name) {
  const auto others = platform::names_in_other_case(folder, name);
  if (others.empty()) return {};
  return ", which holds " + others.front() + " (the show asks for the name as " +
         std::string(name) + ")";
}

}  // namespace

std::string data_file_fault_line(std::string_view program, const DataFileFault& fault,
                                 const fs::path& folder, std::string_view hint) {
  const std::string_view name = fault.name;
  std::string line(program);
  line += ": ";
  line += name;
  line += ": ";
  std::error_code error;
  const bool folder_gone = !fs::is_directory(folder, error) && fault.number != ERR_PATH_NOT_FOUND &&
                           folder.is_absolute();
  if (folder_gone) {
    // Removed (or replaced) while the show ran: no file of it can be found any more.
    line += "the folder " + folder.string() + " is gone";
  } else {
    line += reason(fault, folder / name);
    line += " in ";
    line += folder.string();
  }
  // A file that is not there at all may be there under another case of its name (copied from a
  // medium that keeps no case).
  if (!folder_gone && !fs::exists(fs::symlink_status(folder / name, error))) {
    line += other_case_note(folder, name);
  }
  line += "; ";
  line += hint;
  return line;
}

std::string data_file_fault_line(std::string_view program, std::uint8_t number,
                                 std::string_view name, const fs::path& folder,
                                 std::string_view hint) {
  DataFileFault fault;
  fault.number = number;
  fault.name = std::string(name);
  return data_file_fault_line(program, fault, folder, hint);
}

std::string data_file_made_line(std::string_view program, std::string_view name,
                                const fs::path& folder, std::string_view hint) {
  const std::string note = other_case_note(folder, name);
  if (note.empty()) return {};
  return std::string(program) + ": " + std::string(name) + ": no such file in " + folder.string() +
         note + "; the show made it, empty, and reads it as all black; " + std::string(hint);
}

void tell_data_file_faults_on_stderr(std::string program, std::string hint) {
  std::error_code error;
  entered_folder() = fs::current_path(error);
  set_data_file_fault_notice([program, hint](const DataFileFault& fault) {
    std::cerr << data_file_fault_line(program, fault, folder_read(), hint) << std::endl;
  });
  set_data_file_made_notice([program, hint](const std::string& name) {
    const std::string line = data_file_made_line(program, name, folder_read(), hint);
    if (!line.empty()) std::cerr << line << std::endl;
  });
}

}  // namespace veldorin
