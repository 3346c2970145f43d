#include "platform/pulse/pulse_buffer_plan.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/output_delay.h"

namespace veldorin::platform {
namespace {

// The server keeps its sink tlength - 2 * minreq in front of the card (it raises tlength to
// 2 * minreq + sink if asked for less), and asks for a request once minreq has been played; the
// stream keeps the buffer at `kept`. The last sample of a request is heard kept + sink after it:
// past the delay, the show's tones are heard late. Requests closer than 20 ms wake the sound
// thread more than 50 times a second; a sink of 2 ms keeps the server rendering 500 times a
// second; and unless kept + sink is whole requests, the server hands a played block back at
// another moment than it asks for the next request, a second wake each request. When a request
// is asked for, at least a sink's part must still be buffered, or the sink's next render finds
// the buffer dry while the answer is on its way.
void expect_plan_holds(const PulseBufferPlan& plan, int rate, double delay_ms) {
  const double ms = 1000.0 / rate;
  EXPECT_EQ(plan.tlength_samples, 2 * plan.minreq_samples + plan.sink_samples);
  EXPECT_LE(plan.kept_samples, plan.tlength_samples);
  EXPECT_GE(plan.kept_samples, plan.minreq_samples + plan.sink_samples);
  EXPECT_EQ((plan.kept_samples + plan.sink_samples) % plan.minreq_samples, 0u);
  EXPECT_LE((plan.kept_samples + plan.sink_samples) * ms, delay_ms - PULSE_MARGIN_MS + 0.1);
  EXPECT_EQ(plan.prebuf_samples, plan.minreq_samples);
}

TEST(PulseBufferPlan, RequestsAFiftiethOfASecondWithinTheDelayAtEveryRate) {
  for (const int rate : {8000, 22050, 44100, 48000, 96000, 192000}) {
    SCOPED_TRACE(rate);
    const PulseBufferPlan plan = plan_pulse_buffer(rate, LIVE_OUTPUT_DELAY_CYCLES);
    const double ms = 1000.0 / rate;
    EXPECT_GE(plan.minreq_samples * ms, 20.0);
    EXPECT_LE(plan.minreq_samples * ms, 20.2);
    // The sink renders twice a request, 100 times a second.
    EXPECT_NEAR(plan.sink_samples * ms, 10.0, 0.1);
    expect_plan_holds(plan, rate, 50.0);
  }
}

TEST(PulseBufferPlan, At48000HzTheServerKeeps30MsAndTheSink10) {
  const PulseBufferPlan plan = plan_pulse_buffer(48000, LIVE_OUTPUT_DELAY_CYCLES);
  EXPECT_EQ(plan.minreq_samples, 960u);
  EXPECT_EQ(plan.sink_samples, 480u);
  EXPECT_EQ(plan.tlength_samples, 2400u);
  EXPECT_EQ(plan.kept_samples, 1440u);
  EXPECT_EQ(plan.prebuf_samples, 960u);
}

// A delay too short for two requests of 20 ms: the requests shrink, the delay holds.
TEST(PulseBufferPlan, ShortDelayShrinksTheRequestsNotTheDelay) {
  const int rate = 48000;
  const PulseBufferPlan plan = plan_pulse_buffer(rate, GENERATOR_CLOCK_HZ * 30 / 1000);
  EXPECT_LT(plan.minreq_samples, static_cast<std::uint32_t>(rate / 50));
  EXPECT_GT(plan.minreq_samples, 0u);
  expect_plan_holds(plan, rate, 30.0);
}

}  // namespace
}  // namespace veldorin::platform
