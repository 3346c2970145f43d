// A fresh sound subsystem on a virtual host whose time the test moves step by step.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/virtual/virtual_host.h"
#include "sound/music_string.h"
#include "sound/tone_queue.h"

namespace veldorin {
inline void PrintTo(const ToneRecord& r, std::ostream* os) {
  *os << (r.kind == ToneKind::note ? "note " : "gap ") << r.duration << " steps /" << r.divisor;
}
}  // namespace veldorin

namespace veldorin::testing {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_host(&host);
    reset_sound_state();
    reset_music_state();
  }
  void TearDown() override {
    reset_sound_state();
    reset_music_state();
    platform::set_host(nullptr);
  }

  std::int64_t step() { return host.now() / platform::STEP_CYCLES; }
  void go_to_step(std::int64_t s) {
    if (s * platform::STEP_CYCLES > host.now()) host.wait(0, s * platform::STEP_CYCLES);
  }
  std::vector<ToneRecord> waiting() {
    const ToneQueue& q = tone_queue();
    std::vector<ToneRecord> records;
    for (int i = 0; i < q.count; ++i) records.push_back(q.waiting(i));
    return records;
  }

  platform::VirtualHost host;
};

// A record as a music string or a tone call describes it: units and frequency.
inline ToneRecord record(ToneKind kind, std::uint16_t units, std::int16_t frequency) {
  return {kind, units_to_steps(units), frequency_divisor(kind == ToneKind::gap ? 0 : frequency)};
}
inline ToneRecord note(std::uint16_t units, std::int16_t frequency) {
  return record(ToneKind::note, units, frequency);
}
inline ToneRecord gap(std::uint16_t units) {
  return record(ToneKind::gap, units, 0);
}

}  // namespace veldorin::testing
