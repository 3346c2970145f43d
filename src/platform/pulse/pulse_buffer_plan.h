// What the show asks of a PulseAudio server for its stream: requests about 20 ms apart (the
// sound thread wakes some 50 times a second), a sink that renders twice a request rather than
// every 2 ms, and every sample heard within the show's output delay.
//
// Without latency adjustment the server asks for more once `minreq` has been played and keeps
// tlength - 2 * minreq in its sink in front of the card (no less than the sink allows). Asking
// for the tlength that gives the sink half a request would hold every sample too long, so the
// stream keeps its buffer `unfilled` short of tlength: it never writes that much of what the
// server asks for, and the server, counting it as asked and not yet answered, asks for one
// request's worth each time one has been played, as before. A sample handed over at a request is
// then heard (kept - minreq) + sink later, the last of the request kept + sink later: that, plus
// a margin for the show's thread waking late, must fit in the delay. Keeping less than the
// server asks costs nothing of the delay: what is buffered is all that is heard late.
//
// The server hands each block of samples back (a message on the connection, which wakes the
// sound thread) when it has played it and the sink's rewind history, as long as the sink's part,
// has passed it. With kept + sink a whole number of requests, the block goes back in the very
// render that asks for the next request, and both come in one wake.
// Pure arithmetic: the tests check the plan for the rates a server may run at.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace veldorin::platform {

struct PulseBufferPlan {
  // What the server is asked to keep; the stream keeps `kept_samples` of it.
  std::uint32_t tlength_samples = 0;
  std::uint32_t minreq_samples = 0;
  // Playback starts (and starts again after running dry) once this much is buffered: one
  // request, so that after a stall the sound is heard as soon as the first request is answered.
  std::uint32_t prebuf_samples = 0;
  // The sink's part that the server will ask for, in samples.
  std::uint32_t sink_samples = 0;
  // How full the stream keeps the server's buffer after answering a request: tlength less what
  // it never writes.
  std::uint32_t kept_samples = 0;
};

// 20 ms between requests: 50 wakes a second.
inline constexpr int PULSE_REQUEST_MS = 20;
// What the plan leaves of the delay, at least, for a change the show's thread fixed a little late.
inline constexpr int PULSE_MARGIN_MS = 6;

constexpr PulseBufferPlan plan_pulse_buffer(int rate_hz, Cycles delay_cycles) {
  const auto samples_of_ms = [rate_hz](std::int64_t ms) {
    return static_cast<std::uint32_t>((ms * rate_hz + 999) / 1000);
  };
  const std::int64_t delay_samples = delay_cycles * rate_hz / GENERATOR_CLOCK_HZ;
  const std::int64_t usable = delay_samples - samples_of_ms(PULSE_MARGIN_MS);
  PulseBufferPlan plan;
  plan.minreq_samples = samples_of_ms(PULSE_REQUEST_MS);
  // A delay too short for two requests: the requests shrink rather than the delay growing.
  if (usable < 2 * static_cast<std::int64_t>(plan.minreq_samples)) {
    plan.minreq_samples = static_cast<std::uint32_t>(usable >= 4 ? usable / 2 : 2);
  }
  const std::int64_t request = plan.minreq_samples;
  // Half a request in the sink: it renders twice a request, each render a whole half, so that
  // a request is asked for in the render that ends a block.
  plan.sink_samples = static_cast<std::uint32_t>(request / 2);
  plan.tlength_samples = static_cast<std::uint32_t>(2 * request + plan.sink_samples);
  // kept + sink: two whole requests. When a request is asked for, a sink's part is then still
  // buffered behind what the sink holds, and the sample handed over last is heard two requests
  // after it.
  plan.kept_samples = static_cast<std::uint32_t>(2 * request - plan.sink_samples);
  plan.prebuf_samples = plan.minreq_samples;
  return plan;
}

}  // namespace veldorin::platform
