/*
 * Collects what the live host reports during a run and turns it into figures or a file afterwards.
 * Each log stops taking entries at a fixed size, so later ones are dropped. Frames go through a
 * mutex because two threads use them; the sound periods rely on being read only after the card has
 * closed.
 */
#include "bench/live/live_records.h"

#include <cstdio>

#include "platform/output_delay.h"

namespace veldorin::bench {
namespace {

// Enough for every sleep and every frame of a whole show and more; later ones are not kept.
constexpr std::size_t KEPT_WAKES = 1 << 18;
constexpr std::size_t KEPT_FRAMES = 1 << 16;
// An hour of periods of 10 ms: the card's thread never makes room itself.
constexpr std::size_t KEPT_PERIODS = 3600 * 100;

}  // namespace

LiveRecords::LiveRecords() {
  wake_lateness_.reserve(KEPT_WAKES);
  presented_.reserve(KEPT_FRAMES);
}

void LiveRecords::write_sound_periods_to(std::string path) {
  periods_path_ = std::move(path);
  // Must run before the card starts: the reserved capacity is also the limit sound_period checks.
  periods_.reserve(KEPT_PERIODS);
}

void LiveRecords::woke(platform::Cycles late_cycles) {
  if (wake_lateness_.size() < KEPT_WAKES) wake_lateness_.push_back(late_cycles);
}

void LiveRecords::frame_presented(const platform::PresentedFrame& frame) {
  const std::lock_guard lock(presented_mutex_);
  if (presented_.size() < KEPT_FRAMES) presented_.push_back(frame);
}

void LiveRecords::sound_period(const platform::SoundPeriod& period) {
  // Stopping at the capacity means push_back does not allocate on the card's thread.
  if (!periods_path_.empty() && periods_.size() < periods_.capacity()) periods_.push_back(period);
}

void LiveRecords::sound_closed() {
  if (periods_path_.empty()) return;
  FILE* out = std::fopen(periods_path_.c_str(), "w");
  if (out == nullptr) {
    std::perror(periods_path_.c_str());
    return;
  }
  std::fprintf(out, "# asked_at_cycle first_sample count held first_cycle cycles_per_sample\n");
  for (const platform::SoundPeriod& p : periods_) {
    std::fprintf(out, "%lld %lld %u %u %lld %.9f\n", static_cast<long long>(p.asked_at),
                 static_cast<long long>(p.first_sample), p.count, p.held,
                 static_cast<long long>(p.first_cycle), p.cycles_per_sample);
  }
  if (std::fclose(out) != 0) std::perror(periods_path_.c_str());
  // The capacity remains, so periods can be recorded again.
  periods_.clear();
}

// Returns a copy made under the lock, so the caller can walk it while frames still arrive.
std::vector<platform::PresentedFrame> LiveRecords::presented() {
  const std::lock_guard lock(presented_mutex_);
  return presented_;
}

std::string LiveRecords::figures() {
  if (readings_ == nullptr) return {};
  std::vector<platform::Cycles> frame_lateness;
  for (const platform::PresentedFrame& f : presented()) {
    // The fixed output delay is taken off, so a frame shown exactly that long after its cycle is 0
    // late.
    frame_lateness.push_back(f.shown_at - f.cycle - platform::LIVE_OUTPUT_DELAY_CYCLES);
  }
  return readings_->figures(wake_lateness_, frame_lateness);
}

}  // namespace veldorin::bench
