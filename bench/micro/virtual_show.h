// The stage every micro-benchmark runs on: a fresh process state on a virtual host whose clock
// never runs out, with the screen open as the show has it. Every wait is only a jump of the
// virtual clock, so a benchmark times the show's own work and nothing of the waiting.
#pragma once

#include <cstdint>

#include "display/screen.h"
#include "platform/host.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"

namespace veldorin::bench {

// The speaker's changes go nowhere: a benchmark runs the sound millions of times, and a recorded
// timeline would only grow.
class DiscardingSink : public platform::AudioSink {
 public:
  void generator_change(platform::Cycles, std::uint16_t) override {}
};

class BenchHost : public platform::VirtualHost {
 public:
  platform::AudioSink& audio() override { return sink_; }

 private:
  DiscardingSink sink_;
};

class VirtualShow {
 public:
  VirtualShow() {
    host_.set_time_limit(platform::NEVER - 1);
    platform::set_host(&host_);
    reset_program_state();
    open_screen(GRAPHICS_MODE);
  }
  ~VirtualShow() {
    reset_program_state();
    platform::set_host(nullptr);
  }
  VirtualShow(const VirtualShow&) = delete;
  VirtualShow& operator=(const VirtualShow&) = delete;

  BenchHost& host() { return host_; }

 private:
  BenchHost host_;
};

// Every pixel a different colour from its neighbours, so that no copy can be skipped.
inline void fill_screen_with_pattern() {
  for (int i = 0; i < SCREEN_PIXELS; ++i) {
    frame_buffer().pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  }
}

}  // namespace veldorin::bench
