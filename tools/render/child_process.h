// A helper program run beside the render tool: started from an argument vector (never through a
// shell), fed through a pipe on its standard input, its standard error kept aside so that a
// failure can be told in one line.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace veldorin::render {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (a name without a slash is looked up on PATH). With `feed_input` false its
  // standard input is /dev/null. False with `error` set when the program cannot be started.
  bool start(const std::vector<std::string>& argv, bool feed_input, std::string& error);

  // Writes every byte to its standard input. False once it stops reading (it exited, or closed
  // the pipe); the render tool is not killed by the broken pipe.
  bool write(const void* data, std::size_t size);

  // Closes its standard input and waits for it to end. True when it exited with status 0;
  // otherwise `error` tells how it ended and the first line it wrote on standard error.
  bool finish(std::string& error);

  bool running() const { return pid_ > 0; }
  // The last start failed because the program is not on PATH.
  bool not_found() const { return not_found_; }

 private:
  pid_t pid_ = -1;
  bool not_found_ = false;
  int input_fd_ = -1;
  std::FILE* errors_ = nullptr;  // its standard error, an unnamed temporary file
};

// The absolute path of the program `name` on PATH, or empty when there is none. Only absolute
// entries of PATH count: an empty or relative one would find a program by the folder the tool
// happens to be in, such as the show's data folder.
std::string find_program(const std::string& name);

}  // namespace veldorin::render
