#include "host/data_file_fault.h"

#include <exception>
#include <utility>

namespace veldorin {
namespace {

std::string failed_file;
DataFileFaultNotice current_notice;

}  // namespace

DataFileInUse::DataFileInUse(std::string name)
    : name_(std::move(name)), exceptions_at_start_(std::uncaught_exceptions()) {
  failed_file.clear();
}

DataFileInUse::~DataFileInUse() {
  if (std::uncaught_exceptions() > exceptions_at_start_) failed_file = name_;
}

void set_data_file_fault_notice(DataFileFaultNotice notice) {
  current_notice = std::move(notice);
}

void tell_data_file_fault(std::uint8_t number) {
  const std::string name = std::exchange(failed_file, std::string());
  if (!name.empty() && current_notice) current_notice(number, name);
}

}  // namespace veldorin
