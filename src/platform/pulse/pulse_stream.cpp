#include "platform/pulse/pulse_stream.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace veldorin::platform {
namespace {

constexpr std::size_t SAMPLE_BYTES = sizeof(std::int16_t);

// Each request's samples, kept between requests: the stream's thread allocates nothing while
// the show plays. A request is at most the whole buffer (after it ran dry).
thread_local std::vector<std::int16_t> request_samples;

void operation_done(pa_stream* /*stream*/, int /*success*/, void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

}  // namespace

bool PulseStream::open(int rate_hz, Cycles delay_cycles, const Client& client, std::string& why) {
  close();
  client_ = client;
  granted_ = {};
  card_buffer_samples_ = 0;
  unfilled_bytes_ = 0;
  lost_told_ = false;
  closing_ = false;
  started_ = false;
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr) {
    why = "cannot start PulseAudio's client loop";
    return false;
  }
  // The thread the sound is made on, by this name in the process's list of threads.
  pa_threaded_mainloop_set_name(loop_, "sound");
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Veldorin");
  if (context_ == nullptr) {
    why = "cannot set up a PulseAudio client";
    close();
    return false;
  }
  pa_context_set_state_callback(context_, &PulseStream::context_state, this);
  // No server of our own: the viewer's, or none.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    why = pa_strerror(pa_context_errno(context_));
    close();
    return false;
  }
  pa_threaded_mainloop_lock(loop_);
  if (pa_threaded_mainloop_start(loop_) < 0) {
    pa_threaded_mainloop_unlock(loop_);
    why = "cannot start PulseAudio's client thread";
    close();
    return false;
  }
  auto fail = [&](const char* what) {
    why = std::string(what) + ": " + pa_strerror(pa_context_errno(context_));
    pa_threaded_mainloop_unlock(loop_);
    close();
    return false;
  };
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return fail("no PulseAudio server");
    pa_threaded_mainloop_wait(loop_);
  }

  const PulseBufferPlan plan = plan_pulse_buffer(rate_hz, delay_cycles);
  const pa_sample_spec format{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(rate_hz), 1};
  stream_ = pa_stream_new(context_, "Veldorin", &format, nullptr);
  if (stream_ == nullptr) return fail("the server refuses the stream");
  pa_stream_set_state_callback(stream_, &PulseStream::stream_state, this);
  pa_stream_set_write_callback(stream_, &PulseStream::stream_request, this);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = plan.tlength_samples * SAMPLE_BYTES;
  attr.prebuf = plan.prebuf_samples * SAMPLE_BYTES;
  attr.minreq = plan.minreq_samples * SAMPLE_BYTES;
  attr.fragsize = static_cast<std::uint32_t>(-1);
  // Without latency adjustment: with it the server halves the buffer for the sink and asks for
  // a quarter of what remains at a time. The sink's part comes from tlength instead, which the
  // stream then keeps short of full (plan_pulse_buffer).
  if (pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_START_CORKED, nullptr,
                                 nullptr) < 0) {
    return fail("the server refuses the stream");
  }
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(stream_);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) return fail("the server refuses the stream");
    pa_threaded_mainloop_wait(loop_);
  }
  const pa_buffer_attr* got = pa_stream_get_buffer_attr(stream_);
  granted_.tlength_samples = got->tlength / SAMPLE_BYTES;
  granted_.minreq_samples = got->minreq / SAMPLE_BYTES;
  granted_.prebuf_samples = got->prebuf / SAMPLE_BYTES;
  // The sink's own buffer as the server set it for this stream, from the stream's timing.
  std::uint64_t sink_usec = 0;
  if (pa_operation* op = pa_stream_update_timing_info(stream_, &operation_done, loop_)) {
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
    pa_operation_unref(op);
    if (const pa_timing_info* timing = pa_stream_get_timing_info(stream_)) {
      sink_usec = timing->configured_sink_usec;
    }
  }
  granted_.sink_samples =
      static_cast<std::uint32_t>(sink_usec * static_cast<std::uint64_t>(rate_hz) / 1000000);
  // The level the plan keeps, whatever tlength the server granted, but never less than a
  // request and a sink's part (a server that grants more than asked gets its own).
  granted_.kept_samples = std::clamp(
      plan.kept_samples,
      std::min(granted_.minreq_samples + granted_.sink_samples, granted_.tlength_samples),
      granted_.tlength_samples);
  unfilled_bytes_ = (granted_.tlength_samples - granted_.kept_samples) * SAMPLE_BYTES;
  card_buffer_samples_ = static_cast<std::int64_t>(granted_.kept_samples) -
                         granted_.minreq_samples + granted_.sink_samples;
  pa_threaded_mainloop_unlock(loop_);
  return true;
}

void PulseStream::start() {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  started_ = true;
  // What the server asked for while corked: the whole buffer, silence in front of the first
  // samples.
  if (const std::size_t writable = pa_stream_writable_size(stream_);
      writable != static_cast<std::size_t>(-1) && writable > 0) {
    answer(writable, true);
  }
  if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(op);
  pa_threaded_mainloop_unlock(loop_);
}

void PulseStream::pause() {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  started_ = false;
  if (stream_ != nullptr && PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
    if (pa_operation* op = pa_stream_cork(stream_, 1, nullptr, nullptr)) pa_operation_unref(op);
  }
  pa_threaded_mainloop_unlock(loop_);
}

void PulseStream::close() {
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  closing_ = true;
  if (stream_ != nullptr) {
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  pa_threaded_mainloop_unlock(loop_);
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
  started_ = false;
}

void PulseStream::context_state(pa_context* context, void* self) {
  auto* s = static_cast<PulseStream*>(self);
  if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) s->tell_lost();
  pa_threaded_mainloop_signal(s->loop_, 0);
}

void PulseStream::stream_state(pa_stream* stream, void* self) {
  auto* s = static_cast<PulseStream*>(self);
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) s->tell_lost();
  pa_threaded_mainloop_signal(s->loop_, 0);
}

void PulseStream::tell_lost() {
  // Only a stream that played can be lost; a refusal while opening is open()'s answer.
  if (closing_ || lost_told_ || stream_ == nullptr || granted_.tlength_samples == 0) {
    return;
  }
  lost_told_ = true;
  started_ = false;
  client_.lost(client_.user);
}

void PulseStream::stream_request(pa_stream* /*stream*/, std::size_t bytes, void* self) {
  auto* s = static_cast<PulseStream*>(self);
  if (s->started_) s->answer(bytes, false);
}

void PulseStream::answer(std::size_t bytes, bool first) {
  // What the server asks for includes the part of its buffer the stream leaves empty.
  if (bytes <= unfilled_bytes_) return;
  const std::size_t count = (bytes - unfilled_bytes_) / SAMPLE_BYTES;
  if (count == 0) return;
  if (request_samples.size() < count) request_samples.resize(std::max<std::size_t>(count, 4096));
  std::int16_t* out = request_samples.data();
  // The server asks for a request's worth once the buffer is down to kept - minreq; the first
  // request is for the whole buffer, empty: silence stands in front of its last request's worth,
  // so that its samples are heard as long after the request as every later one's.
  const std::size_t request = granted_.minreq_samples;
  const std::size_t lead = first && count > request ? count - request : 0;
  if (lead > 0) client_.lead(client_.user, out, lead);
  client_.fill(client_.user, out + lead, count - lead);
  pa_stream_write(stream_, out, count * SAMPLE_BYTES, nullptr, 0, PA_SEEK_RELATIVE);
}

}  // namespace veldorin::platform
