// Placeholder live host until the window lands: real time, no display. It never pretends a
// window exists, so the show ends at open_screen with "Illegal function call".
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/live_host.h"

namespace veldorin::platform {
namespace {

class SilentSink : public AudioSink {
 public:
  void generator_change(Cycles, std::uint16_t) override {}
};

class HeadlessHost : public Host {
 public:
  HeadlessHost() : start_(std::chrono::steady_clock::now()) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    start_hundredths_ = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100;
  }
  Cycles now() override {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count();
    return static_cast<Cycles>(static_cast<__int128>(ns) * GENERATOR_CLOCK_HZ / 1000000000);
  }
  TimeOfDay time_of_day() override { return time_of_day_after(start_hundredths_, now()); }
  KeyRead read_key() override { return {}; }
  bool retrace_bit() override { return retrace_bit_at(now()); }
  bool open_display(const DisplaySource&) override {
    std::fputs("veldorin: no window system is available in this build\n", stderr);
    return false;
  }
  void close_display() override {}
  AudioSink& audio() override { return sink_; }
  void wait(unsigned, Cycles) override {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  void write_console(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  bool console_is_interactive() override { return false; }
  void wait_console_key() override {}

 private:
  std::chrono::steady_clock::time_point start_;
  std::int64_t start_hundredths_ = 0;
  SilentSink sink_;
};

}  // namespace

std::unique_ptr<Host> make_live_host() {
  return std::make_unique<HeadlessHost>();
}

}  // namespace veldorin::platform
