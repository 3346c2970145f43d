// The virtual host of a render run, which can end the show at a chosen show time the way the
// live host ends it when the viewer closes the window: at the show's next wait after that moment
// the show takes its orderly end (sound off, files closed, display restored, status 0). Its
// standard input may come from a file or a stream, read as the show asks for bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/virtual/virtual_host.h"

namespace veldorin::render {

class EndingHost : public platform::VirtualHost {
 public:
  void end_at(platform::Cycles at) { end_at_ = at; }
  // Standard input redirected from `fd`, which the host then reads a block at a time when the
  // show has taken every byte read so far; its end, or a read that fails, ends the input. So an
  // endless stream is never held whole, and the show goes on as a pipe of keys lets it: each pass
  // of a waiting loop takes a byte while its time runs on.
  void stdin_from(int fd) { stdin_fd_ = fd; }

  void wait(unsigned watch, platform::Cycles wake_by) override;
  platform::KeyRead read_key() override;

 private:
  std::optional<platform::Cycles> end_at_;
  bool ending_ = false;
  int stdin_fd_ = -1;
  bool stdin_ended_ = false;
  std::array<std::uint8_t, 4096> stdin_block_{};
  std::size_t stdin_pos_ = 0;
  std::size_t stdin_got_ = 0;
};

}  // namespace veldorin::render
