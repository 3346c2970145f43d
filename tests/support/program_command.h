// The command line that starts a program the build made. A build for another processor (arm64 on
// an amd64 machine) runs its programs through the emulator its toolchain names (qemu-user), as
// the tests cannot count on the kernel knowing that processor's programs; natively the program
// is started itself.
#pragma once

#include <string>
#include <vector>

#ifndef VELDORIN_TEST_EMULATOR
#define VELDORIN_TEST_EMULATOR ""
#endif

namespace veldorin::testing {

// The emulator, or "" for a native build.
inline std::string test_emulator() {
  return VELDORIN_TEST_EMULATOR;
}

// `program` and its arguments, behind the emulator when there is one.
inline std::vector<std::string> program_command(const std::string& program,
                                                const std::vector<std::string>& args = {}) {
  std::vector<std::string> command;
  if (!test_emulator().empty()) command.push_back(test_emulator());
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

}  // namespace veldorin::testing
