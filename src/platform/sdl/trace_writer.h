// The live show's trace file. The show's thread only appends lines to a buffer of its own and,
// when it goes to sleep with enough gathered, hands the buffer to a writer thread; the file is
// written there, so that a slow disk never holds up the show.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace veldorin::platform {

class TraceWriter {
 public:
  TraceWriter() = default;
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Creates (or empties) the file and starts the writer. False with the reason.
  bool open(const std::string& path, std::string& why);
  bool is_open() const { return file_ != nullptr; }

  // Show side: one line, without its newline.
  void add(std::string_view line);
  // Show side, at a moment it can spare: what was gathered goes to the writer when it is enough
  // to be worth the writer's wake-up.
  void hand_off();
  // Show side: everything gathered goes to the writer now, to be in the file in a moment (the
  // end of a run, which whoever watches the file waits for).
  void send();

  // Everything still gathered is written and the file closed. False with the reason when any
  // write failed.
  bool close(std::string& why);

 private:
  void run();

  std::FILE* file_ = nullptr;
  std::string gathered_;  // show side

  std::mutex mutex_;
  std::condition_variable handed_;
  std::string pending_;
  bool closing_ = false;
  bool failed_ = false;
  int error_ = 0;
  std::thread writer_;
};

}  // namespace veldorin::platform
