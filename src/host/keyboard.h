// The keyboard as the show reads it: one key at a time, never waiting.
#pragma once

#include <string>

namespace veldorin {

inline constexpr char ESCAPE_CODE = 27;

// The next key: empty when none is waiting, one character for a key with a character code, two
// (code 0, then the scan code) for a key without one. When standard input is redirected each
// call takes one byte of it, and the end of that input ends the program through the
// registered end (host/program_end.h), as the show's own end does.
std::string read_key();

}  // namespace veldorin
