// The show's sound straight to a PulseAudio server (or PipeWire's server of that protocol), for
// a buffer SDL's driver does not ask for: SDL's asks for one period with latency adjustment, and
// the server then asks for a quarter of it at a time, some 400 times a second. This stream keeps
// the buffer of plan_pulse_buffer(), whose requests come 20 ms apart within the output delay.
// The samples come from the caller's fill on the stream's own thread, one call a request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pulse/pulse_buffer_plan.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace veldorin::platform {

class PulseStream {
 public:
  struct Client {
    // Fills `count` samples (mono, 16 bits) for the request the server made at this moment.
    void (*fill)(void* user, std::int16_t* out, std::size_t count);
    // The first `count` samples of the first request, which the sound stands behind: the buffer
    // starts empty. Silence, counted as handed over.
    void (*lead)(void* user, std::int16_t* out, std::size_t count);
    // The server went away or ended the stream; called once, on the stream's thread.
    void (*lost)(void* user);
    void* user;
  };

  PulseStream() = default;
  ~PulseStream() { close(); }
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;

  // Connects to the server the environment names (PULSE_SERVER, or the user's own) without
  // starting one, and opens a stream at `rate_hz`, not yet playing. False with the reason when
  // no server answers or it refuses the stream.
  bool open(int rate_hz, Cycles delay_cycles, const Client& client, std::string& why);
  // The buffer as the server granted it, once open.
  const PulseBufferPlan& granted() const { return granted_; }
  // How long after a request its first sample is heard, in samples: the buffer left when the
  // server asks, and the sink's own in front of the card.
  std::int64_t card_buffer_samples() const { return card_buffer_samples_; }
  // Starts playing: from now on the client fills every request.
  void start();
  // Playing stops at once (the window was closed); the stream stays open until close().
  void pause();
  void close();

 private:
  static void context_state(pa_context* context, void* self);
  static void stream_state(pa_stream* stream, void* self);
  static void stream_request(pa_stream* stream, std::size_t bytes, void* self);
  void answer(std::size_t bytes, bool first);
  void tell_lost();

  Client client_{};
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  PulseBufferPlan granted_;
  std::int64_t card_buffer_samples_ = 0;
  std::size_t unfilled_bytes_ = 0;  // of every request, never written: tlength - kept
  bool started_ = false;            // on the stream's thread, or under its lock
  bool lost_told_ = false;
  bool closing_ = false;
};

}  // namespace veldorin::platform
