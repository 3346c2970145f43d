#include "platform/pulse/pulse_buffer_plan.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/output_delay.h"

namespace veldorin::platform {
namespace {

// The server keeps tlength filled and its sink keeps tlength - 2 * minreq in front of the card;
// it raises tlength to 2 * minreq + sink if asked for less. The last sample of a request is heard
// tlength + sink after it: past the delay, the show's tones are heard late; requests closer than
// 20 ms wake the sound thread more than 50 times a second.
TEST(PulseBufferPlan, RequestsAFiftiethOfASecondWithinTheDelayAtEveryRate) {
  for (const int rate : {8000, 22050, 44100, 48000, 96000, 192000}) {
    SCOPED_TRACE(rate);
    const PulseBufferPlan plan = plan_pulse_buffer(rate, LIVE_OUTPUT_DELAY_CYCLES);
    const double ms = 1000.0 / rate;
    EXPECT_GE(plan.minreq_samples * ms, 20.0);
    EXPECT_LE(plan.minreq_samples * ms, 20.2);
    EXPECT_EQ(plan.tlength_samples, 2 * plan.minreq_samples + plan.sink_samples);
    const double heard_ms = (plan.tlength_samples + plan.sink_samples) * ms;
    EXPECT_LE(heard_ms, 50.0 - PULSE_MARGIN_MS + 0.1);
    EXPECT_GE(heard_ms, 50.0 - PULSE_MARGIN_MS - 1.0);
    EXPECT_EQ(plan.prebuf_samples, plan.minreq_samples);
  }
}

// A delay too short for two requests of 20 ms: the requests shrink, the delay holds.
TEST(PulseBufferPlan, ShortDelayShrinksTheRequestsNotTheDelay) {
  const int rate = 48000;
  const PulseBufferPlan plan = plan_pulse_buffer(rate, GENERATOR_CLOCK_HZ * 30 / 1000);
  EXPECT_LT(plan.minreq_samples, static_cast<std::uint32_t>(rate / 50));
  EXPECT_GT(plan.minreq_samples, 0u);
  EXPECT_EQ(plan.tlength_samples, 2 * plan.minreq_samples + plan.sink_samples);
  EXPECT_LE((plan.tlength_samples + plan.sink_samples) * 1000.0 / rate, 30.0 - PULSE_MARGIN_MS);
}

}  // namespace
}  // namespace veldorin::platform
