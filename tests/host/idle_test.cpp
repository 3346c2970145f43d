#include "host/idle.h"

#include "support/sound_fixture.h"

namespace veldorin::testing {
namespace {

int deliveries = 0;
void count_delivery() {
  ++deliveries;
}

class IdlePass : public SoundTest {
 protected:
  // The event comes due as the one queued note starts; no poll has seen it yet.
  void event_due_unpolled() {
    deliveries = 0;
    on_music_low(1, count_delivery);
    music_events_on();
    ASSERT_EQ(enqueue_tone(ToneKind::note, 200, 440), EnqueueResult::ok);
    start_sequencer();
    go_to_step(step() + 2);
    ASSERT_TRUE(music_event_due());
  }
};

TEST_F(IdlePass, APollingLoopTakesAnEventThatCameDueBeforeItWaits) {
  event_due_unpolled();
  const auto before = host.now();
  idle_pass(platform::WATCH_CLOCK | WATCH_SOUND | WATCH_EVENTS);
  EXPECT_EQ(host.now(), before);  // no sleep: the next poll delivers it
  poll_events();
  EXPECT_EQ(deliveries, 1);
  EXPECT_FALSE(music_event_due());
}

TEST_F(IdlePass, AWaitThatDeliversNoEventsSleepsOn) {
  event_due_unpolled();
  const auto before = host.now();
  idle_pass(platform::WATCH_CLOCK | WATCH_SOUND);
  EXPECT_GT(host.now(), before);
  EXPECT_EQ(deliveries, 0);
}

TEST_F(IdlePass, AnEventHeldOrOffIsNotDue) {
  event_due_unpolled();
  music_events_stop();  // held: remembered, not delivered
  EXPECT_FALSE(music_event_due());
  music_events_off();
  EXPECT_FALSE(music_event_due());
}

}  // namespace
}  // namespace veldorin::testing
