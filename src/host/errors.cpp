#include "host/errors.h"

#include <cstdio>
#include <string>

#include "host/data_file_fault.h"
#include "host/file_access.h"
#include "host/program_end.h"
#include "host/sound_turn.h"
#include "platform/host.h"

namespace veldorin {
namespace {

ErrorPlace current_place;
bool finishing = false;

std::string hex4(std::uint16_t v) {
  char buffer[5];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(v));
  return buffer;
}

// A short fixed pause before the key prompt takes keys, so that a key still held from before the
// error does not answer it at once: a few clock ticks on the host's time base.
void short_pause() {
  auto& h = platform::host();
  const platform::Cycles until = h.now() + 4 * platform::TICK_CYCLES;
  while (h.now() < until) h.wait(platform::WATCH_CLOCK, until);
}

}  // namespace

std::string_view error_message(std::uint8_t number) {
  switch (number) {
    case ERR_SYNTAX:
      return "Syntax error";
    case ERR_OUT_OF_DATA:
      return "Out of DATA";
    case ERR_ILLEGAL_FUNCTION_CALL:
      return "Illegal function call";
    case ERR_OVERFLOW:
      return "Overflow";
    case ERR_OUT_OF_MEMORY:
      return "Out of memory";
    case ERR_SUBSCRIPT_OUT_OF_RANGE:
      return "Subscript out of range";
    case ERR_DUPLICATE_DEFINITION:
      return "Duplicate definition";
    case ERR_TYPE_MISMATCH:
      return "Type mismatch";
    case ERR_FILE_NOT_FOUND:
      return "File not found";
    case ERR_BAD_FILE_MODE:
      return "Bad file mode";
    case ERR_PERMISSION_DENIED:
      return "Permission denied";
    case ERR_PATH_FILE_ACCESS:
      return "Path/File access error";
    case ERR_PATH_NOT_FOUND:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

void set_error_place(std::uint16_t segment, std::uint16_t offset) {
  current_place = ErrorPlace{segment, offset};
}

ErrorPlace error_place() {
  return current_place;
}

void raise_error(std::uint8_t number) {
  throw RunTimeError{number, current_place};
}

std::string report_line(std::uint8_t number, ErrorPlace place) {
  std::string line = "\r\n";
  line += error_message(number);
  line += " in ";
  line += "module ";
  line += MODULE_NAME;
  line += " at address ";
  line += hex4(place.segment);
  line += ':';
  line += hex4(place.offset);
  line += "\r\n";
  return line;
}

void finish_after_error(std::uint8_t number, ErrorPlace place) {
  auto& h = platform::host();
  // An error raised while the program is already ending must not start the ending again.
  if (finishing) throw ProgramExit{0};
  finishing = true;
  // However this ending is left (the normal exit, or a host that stops the run), the next
  // program in this process starts without it.
  struct Clear {
    ~Clear() { finishing = false; }
  } clear;
  h.write_console(report_line(number, place));
  tell_data_file_fault(number);
  if (h.tracing()) h.trace("error", {{"number", std::int64_t{number}}});
  close_all_files();
  silence_sound();
  if (h.console_is_interactive()) {
    h.write_console("\r\nHit any key to return to system");
    short_pause();
    h.wait_console_key();
    h.write_console("\r\n");
  }
  end_program();
}

}  // namespace veldorin
