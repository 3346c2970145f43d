// The line on standard error that shows how far a render has come: the share of the show, its
// show time, the time taken and an estimate of the time left. Drawn over itself with a carriage
// return, at most a few times a second, and only on a terminal.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/host.h"

namespace veldorin::render {

class ProgressBar {
 public:
  // `show_cycles`: how long the show runs, in cycles of the time base.
  ProgressBar(std::FILE* out, platform::Cycles show_cycles);
  ~ProgressBar() { clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // The show has come to `at`.
  void update(platform::Cycles at);
  // The show is over; `what` is being done now (the sound laid under the picture).
  void finishing(const std::string& what);
  // Takes the line away, so that what is written next starts on a clean line.
  void clear();

  // The line for a show at `at` of `show_cycles` after `elapsed` seconds, as drawn (for tests).
  static std::string line(platform::Cycles at, platform::Cycles show_cycles, double elapsed);

 private:
  void draw(const std::string& text);

  std::FILE* out_;
  platform::Cycles show_cycles_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point next_draw_;
  bool drawn_ = false;
};

}  // namespace veldorin::render
