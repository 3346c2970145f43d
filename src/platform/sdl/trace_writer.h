// The live show's trace file. The show's thread only appends lines to a buffer of its own and,
// when it goes to sleep with enough gathered, hands the buffer to a writer thread; the file is
// written there, so that a slow disk never holds up the show.
//
// A trace is written as every output of the programs is: under a hidden name beside the file it
// is to be, put in place whole once every line is on the disk, so that whatever fails (a full
// disk, a file grown past its limit) leaves the earlier file as it was and nothing beside it. The
// new file keeps the mode and owner of the one it replaces; a read-only file is not replaced. A
// FIFO or a device (a pipe to `tail`, /dev/stderr) is written directly, and whoever reads it sees
// the lines a moment after they were handed over.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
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

  // Makes the hidden file (or opens the device) and starts the writer. False with the reason.
  bool open(const std::string& path, std::string& why);
  bool is_open() const { return open_.load(std::memory_order_relaxed); }

  // Show side: one line, without its newline.
  void add(std::string_view line);
  // Show side, at a moment it can spare: what was gathered goes to the writer when it is enough
  // to be worth the writer's wake-up.
  void hand_off();
  // Show side: everything gathered goes to the writer now, to be in the file in a moment (the
  // end of a run, which whoever watches a FIFO waits for).
  void send();

  // Everything still gathered is written, the file closed and put in place. False with the
  // reason when any of it failed; the name then keeps what it held. Any thread may call it, once
  // or more: the first does the work.
  bool close(std::string& why);

  // For a way out of the process that skips the show's own end (the window system gone): the
  // trace open at the moment, if any, is closed and put in place as close() does. 0, or 1 after a
  // line on standard error that tells why it could not be written.
  static int close_open_trace();

 private:
  void run();
  bool put_in_place(std::string& why);
  void give_up();

  std::string path_;    // as given, for the messages
  std::string target_;  // the file written, links followed
  std::string hidden_;  // empty when written directly
  int fd_ = -1;
  std::atomic<bool> open_{false};
  bool replacing_ = false;
  struct stat replaced_ {};

  std::mutex closing_mutex_;  // one close at a time, on whatever thread
  std::mutex gathered_mutex_;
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
