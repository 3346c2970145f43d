// The speaker on the sound card. The sequencer fixes each change of the generator on the show's
// thread; the changes wait in a short list until the sound card's thread asks for samples, and the
// synthesis then plays the timeline LIVE_OUTPUT_DELAY_CYCLES behind the time base (the card's own
// buffer included), the same delay the picture keeps, so that a change fixed late by less than
// that (the show woke a moment after it) is still heard at its exact cycle. The card's clock is
// followed by stretching the samples a little (CardClockFollower); only after the card stalled
// longer than the delay is the sound taken up again, and each such resync is kept for the trace.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/card_clock_follower.h"
#include "platform/host.h"
#include "platform/live_observer.h"
#include "platform/pulse/pulse_stream.h"
#include "platform/sdl/live_clock.h"
#include "platform/speaker_synth.h"

namespace veldorin::platform {

class SpeakerOutput : public AudioSink {
 public:
  explicit SpeakerOutput(const LiveTimeBase& time_base);
  ~SpeakerOutput() override;
  SpeakerOutput(const SpeakerOutput&) = delete;
  SpeakerOutput& operator=(const SpeakerOutput&) = delete;

  // Opens the sound card and starts playing (silence until the generator sounds). False with the
  // reason when there is none; the sink then takes every change and plays nothing.
  bool open(std::string& why);
  // Before open(): the sound's loudness, 0 to 100 percent of the full level (100 unless set). At
  // 0 the card plays silence on the same timeline.
  void set_volume_percent(int percent) { volume_percent_ = percent; }
  // Sound off at once (the window was closed); nothing plays after this.
  void mute();
  // The same from any thread, even while the device opens or closes: the next period the card
  // asks for is silent.
  void silence() { muted_ = true; }
  // The device `which` has gone (unplugged, its server ended). True when it was this output's:
  // from now on the changes are dropped and nothing plays.
  bool lose(SDL_AudioDeviceID which);
  void close();

  // The show gives its changes on the time base of its run; a looping show's next run starts at
  // `start` on the live time base, which the sound keeps to across the runs. Show side.
  void set_run_start(Cycles start) { run_start_ = start; }
  void generator_change(Cycles at, std::uint16_t divisor) override;

  struct Figures {
    bool playing = false;
    int rate_hz = 0;
    int period_samples = 0;
    // How far behind the time base the samples handed to the card stand, on average, in ms; the
    // card adds its own buffering on top.
    double behind_ms = 0;
    double behind_min_ms = 0;
    double behind_max_ms = 0;
    // Changes that reached the synthesis after their cycle had been played: each is a moment at
    // which the sound ran ahead of what the sequencer had fixed.
    std::int64_t late_changes = 0;
    double latest_change_ms = 0;
    // What the resyncs left out (the card had stalled) and held (it had asked early), in samples;
    // nothing else is ever left out or doubled. The start, where the sound finds its place, is
    // not counted.
    std::int64_t samples_dropped = 0;
    std::int64_t samples_repeated = 0;
    std::int64_t resyncs = 0;
    // The delay the sound is heard at, the card's buffer of one period included, in ms (smoothed),
    // and the card's pace as followed (1 is the time base's; below, the card is slow).
    double delay_ms = 0;
    double card_pace = 0;
  };
  Figures figures();

  // Before open(): `observer` (nullptr: none) is told of every period handed to the card, on the
  // card's thread, and of the output's close.
  void report_to(LiveObserver* observer) { observer_ = observer; }

  // A moment at which the sound was taken up again at a new place.
  struct Resync {
    Cycles at;       // the time base when the card asked
    Cycles skipped;  // how far the sound jumped: forward (left out) if positive, held if negative
  };
  // The resyncs since the last call, oldest first (the count in figures() has them all; at most
  // MAX_KEPT_RESYNCS wait here for a reader). resync_count() is the cheap test for new ones, from
  // any thread: the show's thread can look at every wait and trace each resync it finds.
  std::vector<Resync> take_resyncs();
  std::int64_t resync_count() const { return resync_count_.load(std::memory_order_relaxed); }
  static constexpr std::size_t MAX_KEPT_RESYNCS = 256;

 private:
  static void SDLCALL callback(void* self, Uint8* stream, int len);
  static void pulse_fill(void* self, std::int16_t* out, std::size_t count);
  static void pulse_lead(void* self, std::int16_t* out, std::size_t count);
  static void pulse_lost(void* self);
  bool open_pulse();
  void prepare(int rate_hz, int period_samples, std::int64_t card_buffer_samples);
  void serve(std::int16_t* out, std::size_t count);
  void fill(std::int16_t* out, std::size_t count);

  const LiveTimeBase& time_base_;
  Cycles run_start_ = 0;  // show side
  SDL_AudioDeviceID device_ = 0;
  // Straight to a PulseAudio server (device_ is then PULSE_DEVICE): SDL's driver there asks for
  // a buffer that wakes the sound thread some 400 times a second.
  PulseStream pulse_;
  static constexpr SDL_AudioDeviceID PULSE_DEVICE = 0xffffff00u;
  // The stream's thread: the time base at the last request, and the samples handed over since
  // the last request at which it had moved on.
  Cycles last_request_at_ = NEVER;
  std::size_t coasted_ = 0;
  std::atomic<bool> muted_{false};
  std::atomic<bool> lost_{false};

  std::mutex pending_mutex_;
  std::vector<std::pair<Cycles, std::uint16_t>> pending_;

  // The sound card's thread alone touches these while the device runs. Held in place rather than
  // behind pointers: the thread finds them out of the caches after each sleep, and every hop to
  // another block is one more fetch from memory a period.
  std::optional<SpeakerSynth> synth_;
  int volume_percent_ = 100;
  std::vector<std::pair<Cycles, std::uint16_t>> applying_;
  std::int16_t last_sample_ = 0;
  std::optional<CardClockFollower> follower_;
  double cycles_per_sample_ = 0;
  std::int64_t hold_backs_seen_ = 0;

  // Samples handed to the card since it opened, silent ones included.
  std::int64_t samples_handed_ = 0;
  LiveObserver* observer_ = nullptr;

  std::mutex figures_mutex_;
  Figures figures_;
  std::vector<Resync> resyncs_;
  std::atomic<std::int64_t> resync_count_{0};
  double behind_sum_ms_ = 0;
  std::int64_t behind_count_ = 0;
};

}  // namespace veldorin::platform
