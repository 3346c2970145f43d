// The records a measurement keeps of a live show, as the observer the benches hand the live host:
// how late every sleep woke, every frame presented and, when asked, every period the sound card
// took (written to a file once the card has closed). It also holds the host's readings, for the
// wall clock as the trace reads it and the host's figures with their spreads.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/live_observer.h"

namespace veldorin::bench {

class LiveRecords final : public platform::LiveObserver {
 public:
  LiveRecords();

  // Every period the sound card takes is written to `path` when the card closes, one line each
  // ("asked_at_cycle first_sample count held first_cycle cycles_per_sample", after a # header).
  void write_sound_periods_to(std::string path);

  // The host's readings once it has started the program; nullptr before and on any other host.
  platform::LiveReadings* readings() const { return readings_; }
  // The host's figures with the spreads of the sleeps' and the frames' lateness; empty when the
  // program does not run on the live host.
  std::string figures();
  // Every frame presented so far, in order.
  std::vector<platform::PresentedFrame> presented();
  // As the trace reads the wall clock, in seconds; -1 on any other host.
  double wall_seconds() const { return readings_ != nullptr ? readings_->wall_seconds() : -1; }
  // The time of day the live show's run started at; -1 on any other host.
  std::int64_t start_hundredths() const {
    return readings_ != nullptr ? readings_->start_hundredths() : -1;
  }

  void host_started(platform::LiveReadings& readings) override { readings_ = &readings; }
  void woke(platform::Cycles late_cycles) override;
  void frame_presented(const platform::PresentedFrame& frame) override;
  void sound_period(const platform::SoundPeriod& period) override;
  void sound_closed() override;

 private:
  platform::LiveReadings* readings_ = nullptr;
  // Show's thread only.
  std::vector<platform::Cycles> wake_lateness_;
  // The window's thread adds, the show's thread reads.
  std::mutex presented_mutex_;
  std::vector<platform::PresentedFrame> presented_;
  // The card's thread adds without waiting, into room made beforehand; read once it has closed.
  std::string periods_path_;
  std::vector<platform::SoundPeriod> periods_;
};

}  // namespace veldorin::bench
