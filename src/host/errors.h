// Run-time errors. Every operation that fails raises a numbered error with a fixed message; the
// show installs no handler, so each one ends the program with a one-line report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veldorin {

enum ErrorNumber : std::uint8_t {
  ERR_SYNTAX = 2,
  ERR_OUT_OF_DATA = 4,
  ERR_ILLEGAL_FUNCTION_CALL = 5,
  ERR_OVERFLOW = 6,
  ERR_OUT_OF_MEMORY = 7,
  ERR_SUBSCRIPT_OUT_OF_RANGE = 9,
  ERR_DUPLICATE_DEFINITION = 10,
  ERR_TYPE_MISMATCH = 13,
  ERR_FILE_NOT_FOUND = 53,
  ERR_BAD_FILE_MODE = 54,
  ERR_PERMISSION_DENIED = 70,
  ERR_PATH_FILE_ACCESS = 75,
  ERR_PATH_NOT_FOUND = 76,
};

inline constexpr std::string_view MODULE_NAME = "VELDORIN";

// The message of an error number, or "Unprintable error" for a number without one.
std::string_view error_message(std::uint8_t number);

// The place of a failure: the step of the show whose operation failed (segment) and which
// operation of that step it was (offset). Printed as two groups of four hex digits.
struct ErrorPlace {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// The driver marks where it is, so that a report can name the failing step.
void set_error_place(std::uint16_t segment, std::uint16_t offset);
ErrorPlace error_place();

// Thrown by raise_error and caught only by the program's outermost frame (run_program), which
// writes the report and ends the program in order. Nothing in between catches it.
struct RunTimeError {
  std::uint8_t number;
  ErrorPlace place;
};

// Thrown when the program ends (the show's end, or the end of a redirected standard input); unwinds
// to run_program, which returns the status.
struct ProgramExit {
  int status;
};

[[noreturn]] void raise_error(std::uint8_t number);

// The report line exactly as written to standard output, CR LF around it.
std::string report_line(std::uint8_t number, ErrorPlace place);

// What the fatal path does after writing the report: it closes every file, turns the sound off,
// at a console prompts for a key and waits for one, then ends through the show's own end (the
// registered program end). Called by run_program; ends by throwing ProgramExit{0}.
[[noreturn]] void finish_after_error(std::uint8_t number, ErrorPlace place);

}  // namespace veldorin
