#include "platform/sdl/speaker_output.h"

#include "platform/sdl/quiet_standard_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace veldorin::platform {
namespace {

constexpr int WANTED_RATE_HZ = 48000;
// 10 ms: a whole number of milliseconds, which the simpler sound drivers pace themselves by.
constexpr int WANTED_PERIOD_SAMPLES = 480;

// The newest sample handed to the card stands this far behind the time base: the show's thread
// has fixed every change up to there even when it woke a little late.
constexpr double LAG_SECONDS = 0.008;
// Beyond this the card has stalled (or just started): the timeline is taken up again at the
// right place rather than corrected sample by sample.
constexpr double RESYNC_SECONDS = 0.030;
// The card's clock and the time base drift apart slowly; within this the difference is left to
// the averaging, beyond it one sample per period is dropped or repeated.
constexpr double DRIFT_SECONDS = 0.0015;
constexpr double SMOOTHING = 1.0 / 32.0;
// The synthesis shapes each edge over this many samples ahead: a change given to it later than
// that before its moment is heard late.
constexpr int SYNTH_LOOKAHEAD_SAMPLES = 16;
// At most this many samples per period are left out or doubled (under 2 % of a period).
constexpr std::int64_t MAX_CORRECTION_SAMPLES = 8;

double cycles_to_ms(double cycles) {
  return cycles * 1000.0 / GENERATOR_CLOCK_HZ;
}

}  // namespace

SpeakerOutput::SpeakerOutput(const LiveTimeBase& time_base) : time_base_(time_base) {}

SpeakerOutput::~SpeakerOutput() {
  close();
}

bool SpeakerOutput::open(std::string& why) {
  const QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = WANTED_RATE_HZ;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = WANTED_PERIOD_SAMPLES;
  want.callback = &SpeakerOutput::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  synth_ = std::make_unique<SpeakerSynth>(have.freq);
  cycles_per_sample_ = static_cast<double>(GENERATOR_CLOCK_HZ) / have.freq;
  lag_cycles_ = seconds_to_cycles(LAG_SECONDS);
  scratch_.resize(static_cast<std::size_t>(have.samples) * 2 + 2);
  applying_.reserve(64);
  pending_.reserve(64);
  {
    const std::lock_guard lock(figures_mutex_);
    figures_.playing = true;
    figures_.rate_hz = have.freq;
    figures_.period_samples = have.samples;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SpeakerOutput::mute() {
  muted_ = true;
  if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

bool SpeakerOutput::lose(SDL_AudioDeviceID which) {
  if (device_ == 0 || which != device_ || lost_) return false;
  // The device stays open, silent, until close(): SDL asks that it be closed as any other.
  lost_ = true;
  SDL_PauseAudioDevice(device_, 1);
  const std::lock_guard lock(figures_mutex_);
  figures_.playing = false;
  return true;
}

void SpeakerOutput::close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  const std::lock_guard lock(figures_mutex_);
  figures_.playing = false;
}

void SpeakerOutput::generator_change(Cycles at, std::uint16_t divisor) {
  // Nobody takes the changes from a lost device: they would pile up for the rest of the show.
  if (device_ == 0 || muted_ || lost_) return;
  const std::lock_guard lock(pending_mutex_);
  pending_.emplace_back(at, divisor);
}

SpeakerOutput::Figures SpeakerOutput::figures() {
  const std::lock_guard lock(figures_mutex_);
  Figures f = figures_;
  if (behind_count_ > 0) f.behind_ms = behind_sum_ms_ / static_cast<double>(behind_count_);
  return f;
}

void SDLCALL SpeakerOutput::callback(void* self, Uint8* stream, int len) {
  auto* output = static_cast<SpeakerOutput*>(self);
  auto* samples = reinterpret_cast<std::int16_t*>(stream);
  const auto count = static_cast<std::size_t>(len) / sizeof(std::int16_t);
  if (output->muted_) {
    std::memset(stream, 0, static_cast<std::size_t>(len));
    return;
  }
  output->fill(samples, count);
}

void SpeakerOutput::fill(std::int16_t* out, std::size_t count) {
  if (count == 0) return;
  if (scratch_.size() < count + MAX_CORRECTION_SAMPLES) {
    scratch_.resize(count + MAX_CORRECTION_SAMPLES);
  }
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

  // Where this period should begin for its last sample to stand LAG behind the time base.
  const Cycles now = time_base_.now();
  const double period_cycles = static_cast<double>(count) * cycles_per_sample_;
  const double wanted_first = static_cast<double>(now - lag_cycles_) - period_cycles;
  const double error = static_cast<double>(position) - wanted_first;  // > 0: too close to now

  std::int64_t dropped = 0, repeated = 0, resynced = 0;
  const double resync_cycles = RESYNC_SECONDS * GENERATOR_CLOCK_HZ;
  const double drift_cycles = DRIFT_SECONDS * GENERATOR_CLOCK_HZ;
  if (!started_ || std::fabs(error) > resync_cycles) {
    if (started_) resynced = 1;
    started_ = true;
    smoothed_error_cycles_ = 0;
    if (error < 0) {
      synth_->skip_to(static_cast<Cycles>(std::llround(wanted_first)));
      synth_->render(out, count);
    } else {
      // Too far ahead: hold the sound for the difference, then go on.
      const auto hold = std::min<std::size_t>(
          count, static_cast<std::size_t>(std::llround(error / cycles_per_sample_)));
      std::fill(out, out + hold, last_sample_);
      if (hold < count) synth_->render(out + hold, count - hold);
    }
  } else {
    smoothed_error_cycles_ += (error - smoothed_error_cycles_) * SMOOTHING;
    const double excess = std::fabs(smoothed_error_cycles_) - drift_cycles;
    if (excess <= 0) {
      synth_->render(out, count);
    } else {
      // Behind: render a few samples more than the period and leave some out; ahead: fewer,
      // some twice. The samples left out or doubled are spread over the period.
      const auto k = std::min<std::int64_t>(
          MAX_CORRECTION_SAMPLES, 1 + static_cast<std::int64_t>(excess / (4 * cycles_per_sample_)));
      const std::int64_t adjust = smoothed_error_cycles_ < 0 ? k : -k;
      const auto rendered = static_cast<std::size_t>(static_cast<std::int64_t>(count) + adjust);
      synth_->render(scratch_.data(), rendered);
      for (std::size_t i = 0; i < count; ++i) out[i] = scratch_[i * rendered / count];
      smoothed_error_cycles_ += static_cast<double>(adjust) * cycles_per_sample_;
      (adjust > 0 ? dropped : repeated) = k;
    }
  }
  last_sample_ = out[count - 1];

  const double behind_ms = cycles_to_ms(
      static_cast<double>(now) - static_cast<double>(synth_->next_sample_cycle()) + period_cycles);
  const std::lock_guard lock(figures_mutex_);
  if (behind_count_ == 0 || behind_ms < figures_.behind_min_ms) figures_.behind_min_ms = behind_ms;
  if (behind_count_ == 0 || behind_ms > figures_.behind_max_ms) figures_.behind_max_ms = behind_ms;
  behind_sum_ms_ += behind_ms;
  ++behind_count_;
  figures_.late_changes += late;
  figures_.latest_change_ms = std::max(figures_.latest_change_ms, cycles_to_ms(latest_cycles));
  figures_.samples_dropped += dropped;
  figures_.samples_repeated += repeated;
  figures_.resyncs += resynced;
}

}  // namespace veldorin::platform
