// A fresh process state with the 320 x 200 mode open on the virtual host.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "display/screen.h"
#include "host/errors.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"

namespace veldorin::testing {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    platform::set_host(&host_);
    open_screen(GRAPHICS_MODE);
  }
  void TearDown() override {
    reset_program_state();
    platform::set_host(nullptr);
  }

  static std::uint8_t pixel(int x, int y) { return frame_buffer().pixels[y * SCREEN_WIDTH + x]; }
  static void set_pixel(int x, int y, std::uint8_t v) {
    frame_buffer().pixels[y * SCREEN_WIDTH + x] = v;
  }

  platform::VirtualHost host_;
};

// The number of the run-time error `f` raises, or 0 when it returns.
inline int error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e.number;
  }
  return 0;
}

}  // namespace veldorin::testing
