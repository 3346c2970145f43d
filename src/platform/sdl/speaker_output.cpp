#include "platform/sdl/speaker_output.h"

#include "platform/output_delay.h"
#include "platform/sdl/quiet_standard_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace veldorin::platform {
namespace {

constexpr int WANTED_RATE_HZ = 48000;
// The card holds one period of the heard delay while the next is asked for, and the synthesis
// plays the rest of the delay behind the time base: a period of P leaves a change fixed late
// 50 - 2P ms before it is heard late. The show fixes its changes at least 10 ms ahead of their
// moments, so 20 ms periods still leave a late wake 20 ms, and the card's thread wakes 50 times a
// second instead of 100. A whole number of milliseconds: the disk and dummy drivers pace
// themselves by a millisecond timer.
constexpr int WANTED_PERIOD_SAMPLES = 960;

// PipeWire runs its graph in quanta of a power of two samples: asked for 960 it serves 1024 and
// the card's requests come unevenly (the pace followed wobbles by a few tenths of a per cent, the
// pitch with it). 1024 samples (21.3 ms, within the delay) is the quantum PipeWire runs at by
// default, and its thread wakes 47 times a second.
constexpr int PIPEWIRE_PERIOD_SAMPLES = 1024;
// SDL's pulseaudio driver (reached only when our own stream cannot be had) asks the server for a
// buffer of one period on top of the sink's own latency, refilled in quarters of it: a longer
// period there would be heard later than the delay, so it keeps 10 ms.
constexpr int PULSE_PERIOD_SAMPLES = 480;

// A change fixed at its moment must still reach the synthesis before the card asks for it.
constexpr bool leaves_room_in_the_delay(int period_samples) {
  return 2 * static_cast<Cycles>(period_samples) * GENERATOR_CLOCK_HZ / WANTED_RATE_HZ <
         LIVE_OUTPUT_DELAY_CYCLES;
}
static_assert(leaves_room_in_the_delay(WANTED_PERIOD_SAMPLES));
static_assert(leaves_room_in_the_delay(PIPEWIRE_PERIOD_SAMPLES));

int period_samples_for(const char* driver) {
  if (driver != nullptr && std::strcmp(driver, "pipewire") == 0) return PIPEWIRE_PERIOD_SAMPLES;
  if (driver != nullptr && std::strcmp(driver, "pulseaudio") == 0) return PULSE_PERIOD_SAMPLES;
  return WANTED_PERIOD_SAMPLES;
}

// The synthesis shapes each edge over this many samples ahead: a change given to it later than
// that before its moment is heard late.
constexpr int SYNTH_LOOKAHEAD_SAMPLES = 16;

double cycles_to_ms(double cycles) {
  return cycles * 1000.0 / GENERATOR_CLOCK_HZ;
}

// PipeWire's own driver where PipeWire plays the desktop's sound: SDL would otherwise go through
// PipeWire's stand-in for a PulseAudio server, which runs the stream in quanta of 5 ms and asks
// for them unevenly (the pitch followed wobbles by a few hundred parts in a million). A PipeWire
// that serves no sound card (a PulseAudio desktop runs it for the screen alone) lists no output.
bool start_pipewire() {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "pipewire");
  const bool pipewire = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (pipewire && SDL_GetNumAudioDevices(0) > 0) return true;
  if (pipewire) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

}  // namespace

SpeakerOutput::SpeakerOutput(const LiveTimeBase& time_base) : time_base_(time_base) {}

SpeakerOutput::~SpeakerOutput() {
  close();
}

bool SpeakerOutput::open(std::string& why) {
  const QuietStandardError quiet;
  // Unless the viewer named a driver (SDL_AUDIODRIVER): PipeWire's own, else a PulseAudio server
  // (PulseAudio's or PipeWire's of that protocol) through our own stream, else what SDL finds.
  // Named `pulseaudio`, the server takes our stream too: it is the same server, and SDL's driver
  // would ask it for the buffer this one avoids.
  const char* named = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  const bool pulse_named = named != nullptr && std::strcmp(named, "pulseaudio") == 0;
  const bool pipewire = named == nullptr && start_pipewire();
  if (!pipewire && (named == nullptr || pulse_named) && open_pulse()) return true;
  if (!pipewire && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = WANTED_RATE_HZ;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(period_samples_for(SDL_GetCurrentAudioDriver()));
  want.callback = &SpeakerOutput::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // The card plays one period while the next is asked for: that much of the delay is its own.
  prepare(have.freq, have.samples, have.samples);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

bool SpeakerOutput::open_pulse() {
  std::string why;
  const PulseStream::Client client{&SpeakerOutput::pulse_fill, &SpeakerOutput::pulse_lead,
                                   &SpeakerOutput::pulse_lost, this};
  if (!pulse_.open(WANTED_RATE_HZ, LIVE_OUTPUT_DELAY_CYCLES, client, why)) return false;
  device_ = PULSE_DEVICE;
  prepare(WANTED_RATE_HZ, static_cast<int>(pulse_.granted().minreq_samples),
          pulse_.card_buffer_samples());
  pulse_.start();
  return true;
}

void SpeakerOutput::prepare(int rate_hz, int period_samples, std::int64_t card_buffer_samples) {
  synth_.emplace(rate_hz, volume_percent_);
  cycles_per_sample_ = static_cast<double>(GENERATOR_CLOCK_HZ) / rate_hz;
  follower_.emplace(rate_hz, LIVE_OUTPUT_DELAY_CYCLES,
                    static_cast<Cycles>(std::llround(static_cast<double>(card_buffer_samples) *
                                                     cycles_per_sample_)));
  hold_backs_seen_ = time_base_.hold_backs();
  resyncs_.reserve(MAX_KEPT_RESYNCS);
  applying_.reserve(64);
  pending_.reserve(64);
  const std::lock_guard lock(figures_mutex_);
  figures_.playing = true;
  figures_.rate_hz = rate_hz;
  figures_.period_samples = period_samples;
}

void SpeakerOutput::mute() {
  muted_ = true;
  if (device_ == PULSE_DEVICE) {
    pulse_.pause();
  } else if (device_ != 0) {
    SDL_PauseAudioDevice(device_, 1);
  }
}

bool SpeakerOutput::lose(SDL_AudioDeviceID which) {
  if (device_ == 0 || which != device_ || lost_) return false;
  // The device stays open, silent, until close(): SDL asks that it be closed as any other.
  lost_ = true;
  if (device_ != PULSE_DEVICE) SDL_PauseAudioDevice(device_, 1);
  const std::lock_guard lock(figures_mutex_);
  figures_.playing = false;
  return true;
}

void SpeakerOutput::close() {
  if (device_ == 0) return;
  if (device_ == PULSE_DEVICE) {
    pulse_.close();
  } else {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  device_ = 0;
  // The card's thread has stopped: what the observer kept of its periods is whole.
  if (observer_ != nullptr) observer_->sound_closed();
  const std::lock_guard lock(figures_mutex_);
  figures_.playing = false;
}

void SpeakerOutput::generator_change(Cycles at, std::uint16_t divisor) {
  // Nobody takes the changes from a lost device: they would pile up for the rest of the show.
  if (device_ == 0 || muted_ || lost_) return;
  const std::lock_guard lock(pending_mutex_);
  pending_.emplace_back(run_start_ + at, divisor);
}

SpeakerOutput::Figures SpeakerOutput::figures() {
  const std::lock_guard lock(figures_mutex_);
  Figures f = figures_;
  if (behind_count_ > 0) f.behind_ms = behind_sum_ms_ / static_cast<double>(behind_count_);
  return f;
}

std::vector<SpeakerOutput::Resync> SpeakerOutput::take_resyncs() {
  std::vector<Resync> taken;
  const std::lock_guard lock(figures_mutex_);
  if (resyncs_.empty()) return taken;
  // The card's thread keeps appending without allocating: it gets a list with room again.
  taken.reserve(MAX_KEPT_RESYNCS);
  taken.swap(resyncs_);
  return taken;
}

void SDLCALL SpeakerOutput::callback(void* self, Uint8* stream, int len) {
  static_cast<SpeakerOutput*>(self)->serve(reinterpret_cast<std::int16_t*>(stream),
                                           static_cast<std::size_t>(len) / sizeof(std::int16_t));
}

void SpeakerOutput::pulse_fill(void* self, std::int16_t* out, std::size_t count) {
  auto* output = static_cast<SpeakerOutput*>(self);
  // A stopped process resumes to a server that played its buffer dry and now asks for all of it,
  // request after request at the same moment, before the show's thread has held the time base
  // back. The first plays on as on any card; the rest refills the buffer with silence, so that
  // the sound taken up again stands as long after its request as ever, rather than the whole
  // buffer ahead of it (held back more than a request at once, it would be taken up twice). No
  // more than the buffer is refilled so.
  bool show_held_up = false;
  const Cycles now = output->time_base_.settled_now(show_held_up);
  const bool standing = show_held_up || now == output->last_request_at_;
  output->last_request_at_ = now;
  if (!standing) {
    output->coasted_ = count;
  } else if (output->coasted_ + count <=
             output->pulse_.granted().kept_samples + output->pulse_.granted().minreq_samples / 2) {
    output->coasted_ += count;
    pulse_lead(self, out, count);
    return;
  }
  output->serve(out, count);
}

void SpeakerOutput::pulse_lead(void* self, std::int16_t* out, std::size_t count) {
  std::fill(out, out + count, std::int16_t{0});
  static_cast<SpeakerOutput*>(self)->samples_handed_ += static_cast<std::int64_t>(count);
}

void SpeakerOutput::pulse_lost(void* self) {
  // Told as SDL tells of its own devices, so that the window's thread says it once.
  SDL_Event e{};
  e.type = SDL_AUDIODEVICEREMOVED;
  e.adevice.which = static_cast<SpeakerOutput*>(self)->device_;
  e.adevice.iscapture = 0;
  SDL_PushEvent(&e);
}

void SpeakerOutput::serve(std::int16_t* out, std::size_t count) {
  if (muted_) {
    std::fill(out, out + count, std::int16_t{0});
  } else {
    fill(out, count);
  }
  samples_handed_ += static_cast<std::int64_t>(count);
}

void SpeakerOutput::fill(std::int16_t* out, std::size_t count) {
  if (count == 0) return;
  {
    const std::lock_guard lock(pending_mutex_);
    applying_.swap(pending_);
  }
  const Cycles position = synth_->next_sample_cycle();
  const auto in_time = position + static_cast<Cycles>(SYNTH_LOOKAHEAD_SAMPLES * cycles_per_sample_);
  std::int64_t late = 0;
  double latest_cycles = 0;
  for (const auto& [at, divisor] : applying_) {
    if (at < in_time) {
      ++late;
      latest_cycles = std::max(latest_cycles, static_cast<double>(in_time - at));
    }
    synth_->generator_change(at, divisor);
  }
  applying_.clear();

  bool show_held_up = false;
  const Cycles now = time_base_.settled_now(show_held_up);
  // A stopped process resumes all its threads at once. Until the show's thread has held the time
  // base back, the sound plays on; then it takes its place again, once: the card's buffer, run
  // dry during the stop, may stand a period apart from where it stood.
  const std::int64_t hold_backs = time_base_.hold_backs();
  if (show_held_up || hold_backs != hold_backs_seen_) follower_->take_up_next();
  hold_backs_seen_ = hold_backs;
  const CardClockFollower::Period period =
      show_held_up ? follower_->coast() : follower_->next_period(now, position, count);
  std::int64_t dropped = 0, repeated = 0;
  if (period.skip_to != NEVER) {
    synth_->skip_to(period.skip_to);
    if (period.resync) {
      dropped = std::llround(static_cast<double>(period.skip_to - position) / cycles_per_sample_);
    }
  }
  // Held: the sound stays where it is (its last sample) while the time base catches up.
  const std::size_t hold = period.hold_samples;
  std::fill(out, out + hold, last_sample_);
  if (period.resync) repeated = static_cast<std::int64_t>(hold);
  synth_->set_cycles_per_sample(period.cycles_per_sample);
  const Cycles first_cycle = synth_->next_sample_cycle();
  if (hold < count) synth_->render(out + hold, count - hold);
  last_sample_ = out[count - 1];
  if (observer_ != nullptr) {
    observer_->sound_period({now, samples_handed_, static_cast<std::uint32_t>(count),
                             static_cast<std::uint32_t>(hold), first_cycle,
                             period.cycles_per_sample});
  }

  // How far behind the time base the period's first sample stands as it is handed over.
  const double behind_ms = cycles_to_ms(static_cast<double>(now - first_cycle));
  const std::lock_guard lock(figures_mutex_);
  // The periods in which the sound found its place again say nothing of how it keeps it.
  if (period.skip_to == NEVER && hold == 0) {
    if (behind_count_ == 0 || behind_ms < figures_.behind_min_ms)
      figures_.behind_min_ms = behind_ms;
    if (behind_count_ == 0 || behind_ms > figures_.behind_max_ms)
      figures_.behind_max_ms = behind_ms;
    behind_sum_ms_ += behind_ms;
    ++behind_count_;
  }
  figures_.late_changes += late;
  figures_.latest_change_ms = std::max(figures_.latest_change_ms, cycles_to_ms(latest_cycles));
  figures_.samples_dropped += dropped;
  figures_.samples_repeated += repeated;
  figures_.delay_ms =
      cycles_to_ms(static_cast<double>(LIVE_OUTPUT_DELAY_CYCLES) - follower_->offset_cycles());
  figures_.card_pace = follower_->rate_ratio();
  if (period.resync) {
    ++figures_.resyncs;
    const Cycles skipped = period.skip_to != NEVER
                               ? period.skip_to - position
                               : -static_cast<Cycles>(std::llround(static_cast<double>(hold) *
                                                                   period.cycles_per_sample));
    if (resyncs_.size() < MAX_KEPT_RESYNCS) resyncs_.push_back({now, skipped});
    resync_count_.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace veldorin::platform
