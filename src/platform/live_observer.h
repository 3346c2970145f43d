// What a measurement sees of the live host. A bench hands the host an observer, which the host
// tells of the moments that matter (a sleep's wake, a frame on the screen, a period the sound card
// asked for) and which keeps whatever records it needs; through the host's readings it asks where
// the show stands. The shipped program hands none: it keeps no records, so nothing it holds grows
// from one run to the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"

namespace veldorin::platform {

// A frame the live window presented: its number, its moment on the time base (the start of its
// blank) and the moment it was on the screen, on the same time base. The window presents each
// frame the output's delay after its moment.
struct PresentedFrame {
  std::int64_t number;
  Cycles cycle;
  Cycles shown_at;
  // Presented at the display's refreshes: the refresh it was presented for and the one the display
  // showed it at, as the display counts them; -1 otherwise.
  std::int64_t target_refresh = -1;
  std::int64_t refresh = -1;
  // Presented at the display's refreshes, on the time base, so that a picture shown after the
  // refresh it was presented for tells why: the last refresh the display had told of by then,
  // when its word was taken, when drawing the picture began and when it went to the display.
  Cycles told_refresh_at = NEVER;
  Cycles word_taken_at = NEVER;
  Cycles began_at = NEVER;
  Cycles sent_at = NEVER;
};

// A period of samples the sound card asked for: when it asked (on the time base), the period's
// first sample counted from the card's opening, its samples, how many of them held the last sample
// while the time base caught up, the time-base cycle of its first new sample and the cycles each
// sample stood for.
struct SoundPeriod {
  Cycles asked_at;
  std::int64_t first_sample;
  std::uint32_t count;
  std::uint32_t held;
  Cycles first_cycle;
  double cycles_per_sample;
};

// The live host's answers to a measurement, from the show's thread while the program runs.
class LiveReadings {
 public:
  // The wall-clock seconds since the live show's run started at which the show stands, as the
  // trace gives them: when its thread got to its present moment, or when that moment falls on the
  // wall clock if the thread, which runs a little ahead of its output, got there earlier.
  virtual double wall_seconds() const = 0;
  // The time of day the present run started at, in hundredths since midnight: a virtual show
  // started at the same time of day takes the very same steps.
  virtual std::int64_t start_hundredths() const = 0;
  // The host's figures so far, one line each: its waits, its window and its sound output, the
  // spreads of lateness taken from the observer's records (empty lists: "none").
  virtual std::string figures(const std::vector<Cycles>& wake_lateness,
                              const std::vector<Cycles>& frame_lateness) = 0;

 protected:
  ~LiveReadings() = default;
};

// Every call comes from the thread named; an observer that keeps records across threads guards
// them itself. The card's thread must never wait: sound_period() only stores.
class LiveObserver {
 public:
  virtual ~LiveObserver() = default;
  // The show's thread, before the program starts: the host's readings, valid until it returns.
  virtual void host_started(LiveReadings& readings) { (void)readings; }
  // The show's thread: a sleep woke `late_cycles` after the moment it slept to.
  virtual void woke(Cycles late_cycles) { (void)late_cycles; }
  // The window's thread: a frame was on the screen.
  virtual void frame_presented(const PresentedFrame& frame) { (void)frame; }
  // The sound card's thread: the card was handed a period.
  virtual void sound_period(const SoundPeriod& period) { (void)period; }
  // The main thread, once the sound card has closed (its thread calls no more).
  virtual void sound_closed() {}
};

}  // namespace veldorin::platform
