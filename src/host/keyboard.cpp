/*
 * Turns one host key read into a string, ending the program at end of input and tracing only keys
 * actually delivered.
 */
#include "host/keyboard.h"

#include <vector>

#include "host/program_end.h"
#include "platform/host.h"

namespace veldorin {

std::string read_key() {
  auto& h = platform::host();
  const platform::KeyRead key = h.read_key();
  if (key.status == platform::KeyRead::Status::end_of_input) end_program();
  if (key.status == platform::KeyRead::Status::none) return {};
  // The explicit length keeps both bytes of a key whose first code is 0, where a C string would
  // end.
  std::string result(reinterpret_cast<const char*>(key.codes.data()),
                     static_cast<std::size_t>(key.length));
  if (h.tracing()) {
    std::vector<std::int64_t> codes;
    for (int i = 0; i < key.length; ++i) codes.push_back(key.codes[static_cast<std::size_t>(i)]);
    h.trace("key", {{"codes", codes}});
  }
  return result;
}

}  // namespace veldorin
