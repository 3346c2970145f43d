/*
 * Carries a failing data file's name from the unwinding loader to the fatal path: the guard's
 * destructor fills shared state, which is later handed to the registered notice.
 */
#include "host/data_file_fault.h"

#include <exception>
#include <utility>

namespace veldorin {
namespace {

DataFileFault failed;
int last_system_error = 0;
DataFileFaultNotice current_notice;
DataFileMadeNotice made_notice;

}  // namespace

DataFileInUse::DataFileInUse(std::string name, std::string placing)
    : name_(std::move(name)),
      placing_(std::move(placing)),
      exceptions_at_start_(std::uncaught_exceptions()) {
  failed = {};
  last_system_error = 0;
}

DataFileInUse::~DataFileInUse() {
  // A count above the one at construction means this scope is being unwound; a guard made during
  // an earlier unwinding and left normally records nothing.
  if (std::uncaught_exceptions() > exceptions_at_start_) {
    failed.name = name_;
    failed.placing = placing_;
    failed.system_error = last_system_error;
  }
}

void note_data_file_system_error(int error) {
  last_system_error = error;
}

void set_data_file_fault_notice(DataFileFaultNotice notice) {
  current_notice = std::move(notice);
}

void tell_data_file_fault(std::uint8_t number) {
  // Taking the record empties it even when no notice is set, so no fault is told twice.
  DataFileFault fault = std::exchange(failed, DataFileFault{});
  if (fault.name.empty() || !current_notice) return;
  fault.number = number;
  current_notice(fault);
}

void set_data_file_made_notice(DataFileMadeNotice notice) {
  made_notice = std::move(notice);
}

void tell_data_file_made(const std::string& name) {
  if (made_notice) made_notice(name);
}

}  // namespace veldorin
