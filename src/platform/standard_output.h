// Standard output written with every write checked: a program's usage, its version and the fatal
// report are all it ever puts there, and one that is lost (a full disk, a closed pipe, no standard
// output at all) is told on standard error instead of vanishing in silence.
#pragma once

#include <streambuf>
#include <string>
#include <string_view>

namespace veldorin::platform {

// Every byte of `text` to file descriptor 1, or false, the reason kept, from the first failure on.
bool write_standard_output(std::string_view text);
// Counts standard output as closed from the start (a program that found it closed and put
// /dev/null in its place): each later write fails with EBADF.
void note_standard_output_closed();
// Why a write failed ("No space left on device", "it is closed"); empty while none did.
std::string standard_output_failure();

// A stream buffer over write_standard_output, unbuffered, for std::cout.
class CheckedStandardOutput : public std::streambuf {
 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
};

}  // namespace veldorin::platform
