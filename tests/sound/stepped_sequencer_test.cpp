// The sequencer is computed lazily, caught up only when something of it is looked at. Here it runs
// beside a sequencer stepped at every single step, as a timer interrupt would drive it, through
// random mixes of queuing, starts, stops, event switches and waits: the two must never be told
// apart, neither by what the show can read nor by what the speaker sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <tuple>
#include <vector>

#include "support/sound_fixture.h"

namespace veldorin::testing {
namespace {

using platform::Cycles;
using platform::GeneratorChange;
using platform::STEP_CYCLES;

struct SteppedSequencer {
  std::deque<ToneRecord> ring;
  int note_count = 0;
  int remaining = 0;
  bool running = false;
  bool armed = false;
  bool raised = false;
  int threshold = 1;
  std::int64_t stepped_to = 0;
  std::vector<GeneratorChange> timeline;

  void sound(Cycles at, std::uint16_t divisor) {
    while (!timeline.empty() && timeline.back().at >= at) timeline.pop_back();
    timeline.push_back({at, divisor});
  }
  void step(std::int64_t k) {
    if (remaining != 0 && --remaining != 0) return;
    if (ring.empty()) {
      stop(k * STEP_CYCLES);
      return;
    }
    const ToneRecord r = ring.front();
    ring.pop_front();
    if (r.kind == ToneKind::note) {
      if (armed && note_count == threshold) raised = true;
      --note_count;
    }
    remaining = r.duration;
    sound(k * STEP_CYCLES, r.divisor);
  }
  void stop(Cycles at) {
    if (running) sound(at, 0);
    running = false;
    ring.clear();
    note_count = remaining = 0;
  }
  void run_to(Cycles now) {
    for (; stepped_to < now / STEP_CYCLES; ++stepped_to) {
      if (running) step(stepped_to + 1);
    }
  }
  auto seen() const { return std::make_tuple(ring.size(), note_count, remaining, running, raised); }
  // What a waiting loop watches: room in the ring, the counts, the stop, the event, busy.
  auto watched() const {
    return std::make_tuple(ring.size(), note_count, running, raised, (note_count | remaining) >= 2);
  }
};

// What the speaker does, without repeats of the divisor already sounding.
std::vector<std::pair<Cycles, std::uint16_t>> heard(const std::vector<GeneratorChange>& timeline) {
  std::vector<std::pair<Cycles, std::uint16_t>> out;
  std::uint16_t sounding = 0;
  for (const auto& c : timeline) {
    if (c.divisor != sounding) out.emplace_back(c.at, c.divisor);
    sounding = c.divisor;
  }
  return out;
}

class SteppedSequencerTest : public SoundTest {};

TEST_F(SteppedSequencerTest, LazySequencerCannotBeToldApartFromOneSteppedEveryStep) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    platform::VirtualHost run_host;
    platform::set_host(&run_host);
    reset_sound_state();
    std::mt19937 random(seed);
    auto pick = [&](unsigned n) { return static_cast<int>(random() % n); };
    SteppedSequencer model;
    model.threshold = 1 + pick(3);
    on_music_low(static_cast<std::int16_t>(model.threshold), [] {});

    for (int op = 0; op < 300; ++op) {
      model.run_to(run_host.now());
      const int what = pick(10);
      if (what < 4) {
        const ToneKind kind = pick(3) == 0 ? ToneKind::gap : ToneKind::note;
        const auto units = static_cast<std::uint16_t>(pick(5) == 0 ? 0 : pick(30));
        const auto f = static_cast<std::int16_t>(pick(4) == 0 ? 0 : 37 + pick(2000));
        const bool fits = model.ring.size() < TONE_QUEUE_CAPACITY;
        ASSERT_EQ(enqueue_tone(kind, units, f), fits ? EnqueueResult::ok : EnqueueResult::full);
        if (fits) {
          model.ring.push_back(record(kind, units, f));
          if (kind == ToneKind::note) ++model.note_count;
        }
      } else if (what < 6) {
        start_sequencer();
        if (!model.running) model.running = true;
      } else if (what == 6) {
        if (pick(4) == 0) {
          stop_sound();
          model.stop(run_host.now());
        }
      } else if (what == 7) {
        switch (pick(3)) {
          case 0:
            music_events_on();
            model.armed = true;
            break;
          case 1:
            music_events_off();
            model.armed = model.raised = false;
            break;
          default:
            music_events_stop();
            model.armed = true;
        }
      } else {
        // A loop that sleeps until the announced change: nothing it can see may change earlier.
        const Cycles until = run_host.now() + 1 + pick(40 * STEP_CYCLES);
        while (run_host.now() < until) {
          const Cycles announced = next_sound_change();
          ASSERT_GT(announced, run_host.now());
          const Cycles wake = std::min(announced, until);
          SteppedSequencer ahead = model;
          for (Cycles at = (run_host.now() / STEP_CYCLES + 1) * STEP_CYCLES; at < wake;
               at += STEP_CYCLES) {
            ahead.run_to(at);
            ASSERT_EQ(ahead.watched(), model.watched())
                << "unannounced change at step " << at / STEP_CYCLES;
          }
          run_host.wait(0, wake);
          model.run_to(run_host.now());
        }
      }
      const ToneQueue& q = tone_queue();
      ASSERT_EQ(std::make_tuple(static_cast<std::size_t>(q.count), int{q.note_count},
                                int{q.remaining}, q.running, music_event().raised),
                model.seen())
          << "after operation " << op;
      ASSERT_EQ(queue_busy(), (model.note_count | model.remaining) >= 2);
      if (model.raised) {
        poll_events();
        model.raised = false;
      }
    }
    run_host.wait(0, run_host.now() + 65536 * STEP_CYCLES);
    model.run_to(run_host.now());
    EXPECT_FALSE(tone_queue().running);
    EXPECT_EQ(heard(run_host.recording().timeline()), heard(model.timeline));
    reset_sound_state();
    platform::set_host(&host);
  }
}

}  // namespace
}  // namespace veldorin::testing
