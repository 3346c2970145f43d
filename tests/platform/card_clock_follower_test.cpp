#include "platform/card_clock_follower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace veldorin::platform {
namespace {

constexpr int RATE = 48000;
constexpr std::size_t PERIOD = 480;
constexpr Cycles DELAY = GENERATOR_CLOCK_HZ / 20;
constexpr double CYCLES_PER_MS = GENERATOR_CLOCK_HZ / 1000.0;

// A sound card on a fake clock (the time base, in cycles). It plays at `pace` times its nominal
// rate; it asks for each period as it starts to play the one before (a buffer of one period), a
// little late by a repeating pattern of scheduling wobble; from `stall_at` its thread is held for
// `stall_ms`, and what it had runs out meanwhile.
struct Card {
  double pace = 1.0;
  double wobble_ms = 0.0;
  double stall_at_s = -1.0;
  double stall_ms = 0.0;
  // A card paced by a timer: its pace wanders by this fraction, to and fro over ten seconds.
  double wander = 0.0;
  // From this moment on, slower by this fraction (a machine that got busy).
  double slows_at_s = -1.0;
  double slows_by = 0.0;
  // From this moment on, every request comes this much later (a sound server's timer that moved
  // its phase, the card's pace unchanged).
  double steps_at_s = -1.0;
  double steps_ms = 0.0;
  // One request, the first at or after this moment, comes this much later (its thread woke late).
  double late_once_at_s = -1.0;
  double late_once_ms = 0.0;
};

struct Heard {
  // What each period's first and last samples stand for against the moments they are heard:
  // heard minus stands-for, in ms, from the second second on.
  double min_offset_ms = 1e9, max_offset_ms = -1e9;
  // The same over the last two seconds.
  double final_min_ms = 1e9, final_max_ms = -1e9;
  std::int64_t samples_held = 0, cycles_skipped = 0;
  std::vector<Cycles> resyncs;
  double worst_rate_step = 0;  // the largest change of pace between two periods
  // The range of the pace (cycles per sample against the nominal, less one) from a second before
  // the requests step on, or before the one late request.
  double pace_low = 1, pace_high = -1;
  double final_ratio = 0;
};

Heard play(const Card& card, double seconds) {
  const double start_period_cycles =
      static_cast<double>(PERIOD) * GENERATOR_CLOCK_HZ / (RATE * card.pace);
  CardClockFollower follower(RATE, DELAY, static_cast<Cycles>(PERIOD * GENERATOR_CLOCK_HZ / RATE));
  Heard h;
  double position = 0;  // the cycle the next sample stands for
  double asked = 3000;  // the card opens a little after the time base starts
  double plays_from = asked + start_period_cycles;  // when it plays the period it asks for now
  double last_cps = 0;
  bool stalled = false;
  bool late_once_done = false;
  const auto stall_end = (card.stall_at_s + card.stall_ms / 1000.0) * GENERATOR_CLOCK_HZ;
  for (int k = 0; asked < seconds * GENERATOR_CLOCK_HZ; ++k) {
    const double slowing = card.slows_at_s >= 0 && asked > card.slows_at_s * GENERATOR_CLOCK_HZ
                               ? 1 - card.slows_by
                               : 1;
    const double pace =
        card.pace * slowing * (1 + card.wander * std::sin(asked / GENERATOR_CLOCK_HZ * 0.6));
    const double period_cycles = static_cast<double>(PERIOD) * GENERATOR_CLOCK_HZ / (RATE * pace);
    // Scheduling wobble: late by 0 .. wobble, never early.
    const double stepped =
        card.steps_at_s >= 0 && asked > card.steps_at_s * GENERATOR_CLOCK_HZ ? card.steps_ms : 0;
    double late = (card.wobble_ms * ((k * 7) % 11) / 10.0 + stepped) * CYCLES_PER_MS;
    if (card.late_once_at_s >= 0 && asked >= card.late_once_at_s * GENERATOR_CLOCK_HZ &&
        !late_once_done) {
      late_once_done = true;
      late += card.late_once_ms * CYCLES_PER_MS;
    }
    double now = asked + late;
    if (!stalled && card.stall_at_s >= 0 && now >= card.stall_at_s * GENERATOR_CLOCK_HZ) {
      stalled = true;
      now = stall_end;
    }
    // A card asked too late has run out meanwhile: it plays what it gets at once.
    plays_from = std::max(plays_from, now);
    const auto p =
        follower.next_period(static_cast<Cycles>(now), static_cast<Cycles>(position), PERIOD);
    if (p.resync) h.resyncs.push_back(static_cast<Cycles>(now));
    if (p.skip_to != NEVER && now > GENERATOR_CLOCK_HZ / 2) {
      h.cycles_skipped += p.skip_to - static_cast<Cycles>(position);
    }
    if (p.skip_to != NEVER) {
      position = static_cast<double>(p.skip_to);
    }
    if (now > GENERATOR_CLOCK_HZ / 2) h.samples_held += static_cast<std::int64_t>(p.hold_samples);
    if (last_cps != 0 && k > 100) {
      h.worst_rate_step =
          std::max(h.worst_rate_step, std::fabs(p.cycles_per_sample / last_cps - 1));
    }
    last_cps = p.cycles_per_sample;
    const double watched_from = std::max(card.steps_at_s, card.late_once_at_s) - 1;
    if (watched_from >= 0 && now > watched_from * GENERATOR_CLOCK_HZ) {
      const double followed = p.cycles_per_sample * RATE / GENERATOR_CLOCK_HZ - 1;
      h.pace_low = std::min(h.pace_low, followed);
      h.pace_high = std::max(h.pace_high, followed);
    }
    const double sample_cycles = period_cycles / static_cast<double>(PERIOD);
    const double first_heard = plays_from + static_cast<double>(p.hold_samples) * sample_cycles;
    const auto rendered = static_cast<double>(PERIOD - p.hold_samples);
    const double last_heard = first_heard + (rendered - 1) * sample_cycles;
    const double last_stands = position + (rendered - 1) * p.cycles_per_sample;
    if (now > GENERATOR_CLOCK_HZ && rendered > 0) {
      for (const double offset : {first_heard - position, last_heard - last_stands}) {
        const double ms = offset / CYCLES_PER_MS;
        h.min_offset_ms = std::min(h.min_offset_ms, ms);
        h.max_offset_ms = std::max(h.max_offset_ms, ms);
        if (now > (seconds - 2) * GENERATOR_CLOCK_HZ) {
          h.final_min_ms = std::min(h.final_min_ms, ms);
          h.final_max_ms = std::max(h.final_max_ms, ms);
        }
      }
    }
    position += rendered * p.cycles_per_sample;
    plays_from += static_cast<double>(PERIOD) * sample_cycles;
    asked = plays_from - period_cycles;
  }
  h.final_ratio = follower.rate_ratio();
  return h;
}

TEST(CardClockFollower, KeepsTheSoundOneDelayBehindWhateverTheCardsPace) {
  struct Case {
    std::string what;
    Card card;
    // The offset over the run, from its second second, and over its last two seconds.
    double spread_ms, final_spread_ms;
    std::size_t resyncs;
  };
  const std::vector<Case> cases = {
      {"in step", {1.0, 0.0}, 0.5, 0.1, 0},
      {"in step, scheduled with a wobble of 3 ms", {1.0, 3.0}, 1.0, 1.0, 0},
      {"a card 1.4 % slow asking with a wobble of 6 ms", {1 / 1.014, 6.0}, 1.0, 1.0, 0},
      {"a card 1.4 % slow", {1 / 1.014, 1.0}, 1.0, 0.5, 0},
      {"a card 1.4 % fast", {1.014, 1.0}, 1.0, 0.5, 0},
      {"a card 4 % slow", {0.96, 1.0}, 2.0, 0.5, 0},
      {"a card 1.4 % slow falling to 4.4 %", {1 / 1.014, 1.0, -1, 0, 0, 5.0, 0.03}, 6.0, 0.5, 0},
      {"a card 1.4 % slow whose pace wanders by 0.25 %",
       {1 / 1.014, 1.0, -1, 0, 0.0025},
       1.0,
       1.0,
       0},
      // Missed by the card, not by the sound: heard late while it catches up, gently.
      {"a stall of 30 ms, within the delay", {1.0, 1.0, 5.0, 30.0}, 22.0, 1.0, 0},
      {"a stall of 200 ms, past the delay", {1 / 1.014, 1.0, 5.0, 200.0}, 13.0, 1.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Heard h = play(c.card, 14.0);
    const double delay_ms = DELAY / CYCLES_PER_MS;
    EXPECT_LT(h.max_offset_ms - h.min_offset_ms, c.spread_ms);
    // The card's buffer is part of the delay; a card asked late on average hears a little early.
    EXPECT_NEAR(h.final_min_ms, delay_ms - c.card.wobble_ms / 2, 1.0);
    EXPECT_NEAR(h.final_max_ms, delay_ms - c.card.wobble_ms / 2, 1.0);
    EXPECT_LT(h.final_max_ms - h.final_min_ms, c.final_spread_ms);
    ASSERT_EQ(h.resyncs.size(), c.resyncs);
    if (c.resyncs == 0) {
      // Nothing left out or played twice.
      EXPECT_EQ(h.cycles_skipped, 0);
      EXPECT_EQ(h.samples_held, 0);
    } else {
      // Taken up once, where the card woke, leaving out about what it missed.
      EXPECT_NEAR(static_cast<double>(h.resyncs[0]),
                  (c.card.stall_at_s + c.card.stall_ms / 1000) * GENERATOR_CLOCK_HZ,
                  0.011 * GENERATOR_CLOCK_HZ);
      EXPECT_NEAR(static_cast<double>(h.cycles_skipped) / CYCLES_PER_MS, c.card.stall_ms, 15.0);
    }
    // The card's pace, learnt; and it is followed smoothly (no jump of pitch a listener could
    // hear, a twentieth of a semitone).
    if (c.card.wander == 0 && c.card.slows_by == 0) {
      EXPECT_NEAR(h.final_ratio, c.card.pace, 0.002);
    }
    EXPECT_LT(h.worst_rate_step, 0.003);
  }
}

// A sound server asks on its own timer, whose moments step by a tenth of a millisecond now and
// then while the card's pace stays as it was. Once the sound has kept its place for a few seconds
// such a step is no change of pace: the pitch moves by some tens of parts in a million, where a
// loop of the short reach swung it by hundreds and back within half a second (heard as a stretch
// of the sound off the show); and one request late by a few milliseconds moves it by even less.
// The offset follows the requests in the end.
TEST(CardClockFollower, ASettledSoundBarelyFollowsAStepOfTheRequests) {
  struct Case {
    std::string what;
    Card card;
    double pace_range;  // parts in a million
  };
  const std::vector<Case> cases = {
      {"in step, the requests 0.15 ms later from 10 s",
       {1.0, 0.0, -1, 0, 0, -1, 0, 10.0, 0.15},
       120},
      {"in step, the requests 0.15 ms earlier from 10 s",
       {1.0, 0.0, -1, 0, 0, -1, 0, 10.0, -0.15},
       120},
      {"in step, one request 3.5 ms late at 10 s",
       {1.0, 0.0, -1, 0, 0, -1, 0, -1, 0, 10.0, 3.5},
       60},
      {"a card 1.4 % slow with a wobble of 0.2 ms, the requests 0.2 ms later from 10 s",
       {1 / 1.014, 0.2, -1, 0, 0, -1, 0, 10.0, 0.2},
       160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Heard h = play(c.card, 30.0);
    EXPECT_LT((h.pace_high - h.pace_low) * 1e6, c.pace_range);
    EXPECT_TRUE(h.resyncs.empty());
    EXPECT_EQ(h.samples_held, 0);
    EXPECT_EQ(h.cycles_skipped, 0);
    // The requests' new moments are followed in the end (a follower cannot tell them from the
    // card's): the sound stands where the same card without the step has it, less the step.
    Card unstepped = c.card;
    unstepped.steps_at_s = unstepped.late_once_at_s = -1;
    const Heard u = play(unstepped, 30.0);
    const double step_ms = c.card.steps_at_s >= 0 ? c.card.steps_ms : 0;
    EXPECT_NEAR(h.final_min_ms, u.final_min_ms - step_ms, 0.03);
    EXPECT_NEAR(h.final_max_ms, u.final_max_ms - step_ms, 0.03);
  }
}

// The loop's reach grows while the sound keeps within a quarter of a millisecond of its moment,
// stays between a quarter and 0.4 ms, and is the short one again past that, whatever it was.
TEST(CardClockFollower, TheReachGrowsWhileSettledAndIsShortOnceStrayed) {
  const double ms = CYCLES_PER_MS;
  struct Case {
    double reach, offset_cycles, next;
  };
  const std::vector<Case> cases = {
      {30, 0, 30.3},       {30, -0.2 * ms, 30.3}, {299, 0.1 * ms, 300},
      {300, 0, 300},       {100, 0.3 * ms, 100},  {100, -0.3 * ms, 100},
      {300, 0.5 * ms, 30}, {300, -0.5 * ms, 30},  {30, 2 * ms, 30},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CardClockFollower::next_reach_periods(c.reach, c.offset_cycles), c.next, 1e-9)
        << "reach " << c.reach << ", offset " << c.offset_cycles / ms << " ms";
  }
}

TEST(CardClockFollower, AtTheStartTheSoundBeginsAtItsPlaceUncounted) {
  // A card opened at once waits with silence for the delay to pass; one opened late begins where
  // the time base has got to. Neither is a resync.
  for (const Cycles now : {Cycles{100}, Cycles{5 * GENERATOR_CLOCK_HZ}}) {
    CardClockFollower follower(RATE, DELAY, 11932);
    const auto p = follower.next_period(now, 0, PERIOD);
    EXPECT_FALSE(p.resync);
    const Cycles wanted = now + 11932 - DELAY;
    if (wanted < 0) {
      EXPECT_EQ(p.skip_to, NEVER);
      EXPECT_EQ(p.hold_samples, PERIOD);
    } else {
      EXPECT_EQ(p.skip_to, wanted);
      EXPECT_EQ(p.hold_samples, 0u);
    }
  }
}

// A sound server's new stream asks for a period at once and for the next 3.5 ms later, to fill
// its buffer, and then every period at the card's pace: the sound is placed again on the steady
// requests, silently, and the pace is right by the first tones (it swung by thousands of parts in
// a million and was still hundreds off at 1.5 s).
TEST(CardClockFollower, AStreamsFirstBurstOfRequestsTeachesNoPace) {
  constexpr std::size_t STREAM_PERIOD = 960;
  const auto period_cycles = static_cast<Cycles>(STREAM_PERIOD * GENERATOR_CLOCK_HZ / RATE);
  CardClockFollower follower(RATE, DELAY, period_cycles);
  const double nominal = static_cast<double>(GENERATOR_CLOCK_HZ) / RATE;
  double position = 0, low = 1, high = -1;
  for (int k = 0; k < 150; ++k) {
    const Cycles now =
        k == 0 ? 1000 : 1000 + static_cast<Cycles>(3.5 * CYCLES_PER_MS) + (k - 1) * period_cycles;
    const auto p = follower.next_period(now, static_cast<Cycles>(position), STREAM_PERIOD);
    EXPECT_FALSE(p.resync) << "request " << k;
    if (p.skip_to != NEVER) position = static_cast<double>(p.skip_to);
    position += static_cast<double>(STREAM_PERIOD - p.hold_samples) * p.cycles_per_sample;
    if (now > GENERATOR_CLOCK_HZ) {
      low = std::min(low, p.cycles_per_sample / nominal - 1);
      high = std::max(high, p.cycles_per_sample / nominal - 1);
    }
  }
  EXPECT_LT(std::max(high, -low) * 1e6, 60.0);
}

// The whole process was stopped: the card's thread resumes first and reads the time base where
// the held-up show is about to hold it, for as many periods as the show's thread takes to wake;
// they play on at the learnt pace. Then the card's buffer, run dry during the stop, asks a period
// apart from where it asked before: the sound takes its place at once, counted once, and goes on
// from there without another.
TEST(CardClockFollower, AfterAStoppedProcessTheSoundTakesItsPlaceOnce) {
  const auto period_cycles = static_cast<Cycles>(PERIOD * GENERATOR_CLOCK_HZ / RATE);
  CardClockFollower follower(RATE, DELAY, period_cycles);
  const double nominal = static_cast<double>(GENERATOR_CLOCK_HZ) / RATE;
  Cycles now = 3000;
  double position = static_cast<double>(follower.wanted_position(now));
  for (int k = 0; k < 200; ++k, now += period_cycles) {
    const auto p = follower.next_period(now, static_cast<Cycles>(position), PERIOD);
    ASSERT_FALSE(p.resync);
    position = (p.skip_to != NEVER ? static_cast<double>(p.skip_to) : position) +
               static_cast<double>(PERIOD - p.hold_samples) * p.cycles_per_sample;
  }
  const double pace = follower.coast().cycles_per_sample;
  EXPECT_NEAR(pace, nominal, nominal * 1e-4);
  // Two periods asked at the frozen moment, then the time base goes on a period later than the
  // card's requests would have it.
  for (int k = 0; k < 2; ++k) {
    const auto p = follower.coast();
    EXPECT_EQ(p.cycles_per_sample, pace);
    EXPECT_FALSE(p.resync);
    position += PERIOD * p.cycles_per_sample;
  }
  follower.take_up_next();
  now += period_cycles;
  const auto taken = follower.next_period(now, static_cast<Cycles>(position), PERIOD);
  EXPECT_TRUE(taken.resync);
  const double placed = taken.skip_to != NEVER
                            ? static_cast<double>(taken.skip_to)
                            : position - static_cast<double>(taken.hold_samples) * pace;
  EXPECT_NEAR(placed, static_cast<double>(follower.wanted_position(now)), nominal);
  position = (taken.skip_to != NEVER ? static_cast<double>(taken.skip_to) : position) +
             static_cast<double>(PERIOD - taken.hold_samples) * taken.cycles_per_sample;
  for (int k = 0; k < 100; ++k) {
    now += period_cycles;
    const auto p = follower.next_period(now, static_cast<Cycles>(position), PERIOD);
    EXPECT_FALSE(p.resync) << "period " << k;
    EXPECT_EQ(p.skip_to, NEVER);
    EXPECT_EQ(p.hold_samples, 0u);
    position += PERIOD * p.cycles_per_sample;
  }
}

}  // namespace
}  // namespace veldorin::platform
