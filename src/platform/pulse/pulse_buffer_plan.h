// What the show asks of a PulseAudio server for its stream: a buffer whose requests come about
// 20 ms apart (the sound thread wakes some 50 times a second) and that, with the server's own
// buffer in front of the sound card, keeps every sample within the show's output delay.
//
// Without latency adjustment the server keeps the stream's buffer filled to `tlength` and asks
// for more once `minreq` has been played; in front of it the sink keeps tlength - 2 * minreq of
// its own (no less than the sink allows). A sample handed over at a request is heard about
// (tlength - minreq) + sink later, the last of the request tlength + sink later: that, plus a
// margin for the show's thread waking late, must fit in the delay.
// Pure arithmetic: the tests check the plan for the rates a server may run at.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace veldorin::platform {

struct PulseBufferPlan {
  std::uint32_t tlength_samples = 0;
  std::uint32_t minreq_samples = 0;
  // Playback starts (and starts again after running dry) once this much is buffered: one
  // request, so that after a stall the sound is heard as soon as the first request is answered.
  std::uint32_t prebuf_samples = 0;
  // The sink's part that the server will ask for, in samples.
  std::uint32_t sink_samples = 0;
};

// 20 ms between requests: 50 wakes a second.
inline constexpr int PULSE_REQUEST_MS = 20;
// What the plan leaves of the delay for a change the show's thread fixed a little late.
inline constexpr int PULSE_MARGIN_MS = 6;

constexpr PulseBufferPlan plan_pulse_buffer(int rate_hz, Cycles delay_cycles) {
  const auto samples_of_ms = [rate_hz](std::int64_t ms) {
    return static_cast<std::uint32_t>((ms * rate_hz + 999) / 1000);
  };
  const std::int64_t delay_samples = delay_cycles * rate_hz / GENERATOR_CLOCK_HZ;
  PulseBufferPlan plan;
  plan.minreq_samples = samples_of_ms(PULSE_REQUEST_MS);
  // tlength + sink = tlength + (tlength - 2 minreq) = delay - margin. A delay too short for two
  // requests and a sink: the requests shrink (to a quarter of it) rather than the delay growing.
  const std::int64_t usable = delay_samples - samples_of_ms(PULSE_MARGIN_MS);
  if (usable < 2 * static_cast<std::int64_t>(plan.minreq_samples)) {
    plan.minreq_samples = static_cast<std::uint32_t>(usable >= 4 ? usable / 4 : 1);
  }
  const std::int64_t tlength = (usable + 2 * static_cast<std::int64_t>(plan.minreq_samples)) / 2;
  plan.tlength_samples = static_cast<std::uint32_t>(tlength);
  plan.sink_samples = plan.tlength_samples - 2 * plan.minreq_samples;
  plan.prebuf_samples = plan.minreq_samples;
  return plan;
}

}  // namespace veldorin::platform
