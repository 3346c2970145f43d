// The lines on standard error that say more about a data file than the report's number: which
// file failed and why, in which folder, and a name there that differs from it only in case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/data_file_fault.h"

namespace veldorin {

// The line that says more about a data file that failed to load: the file, the folder and why,
// and, for a missing file, a name in the folder that differs from it only in case. `hint` says
// what to do about it.
std::string data_file_fault_line(std::string_view program, std::uint8_t number,
                                 std::string_view name, const std::filesystem::path& folder,
                                 std::string_view hint);
// The same for all that is known of the fault: what was being placed, the system's error. A
// folder that is gone is told as such.
std::string data_file_fault_line(std::string_view program, const DataFileFault& fault,
                                 const std::filesystem::path& folder, std::string_view hint);

// The line that says the show made a missing palette while a name in the folder differs from it
// only in case; empty when none does (a missing palette is otherwise made in silence).
std::string data_file_made_line(std::string_view program, std::string_view name,
                                const std::filesystem::path& folder, std::string_view hint);

// From now on a data file that fails to load is told in that line on standard error, after the
// report, with the current folder (the one entered now, should it be gone by then); so is a
// palette made while another case of its name is there.
void tell_data_file_faults_on_stderr(std::string program, std::string hint);

}  // namespace veldorin
