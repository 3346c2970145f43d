/*
 * Drives the tone queue and its music event on a virtual clock, and checks what is queued, when
 * the generator changes and how long callers are held. sound_tone, enqueue_tone and play_music put
 * records into a ring; once the sequencer runs, it takes the next record at the step where the
 * previous one has used up its duration. Taking a note can raise the music event, but the handler
 * runs later, from poll_events. The tests move the clock with go_to_step between calls, so a check
 * holds for the step reached just before it.
 */
#include "sound/tone_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>

#include "host/errors.h"
#include "host/idle.h"
#include "support/sound_fixture.h"

namespace veldorin::testing {
namespace {

using platform::STEP_CYCLES;

TEST(ToneUnits, UnitsBecomeOneAndAHalfStepsRoundedDownAndSaturate) {
  // 43690 is the first value to reach the 16-bit limit (43690 * 1.5 = 65535). Anything larger
  // stays there instead of wrapping round to a short duration.
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {
      {0, 0}, {1, 1}, {2, 3}, {3, 4}, {22, 33}, {43689, 65533}, {43690, 65535}, {65535, 65535}};
  for (const auto& [units, steps] : cases) EXPECT_EQ(units_to_steps(units), steps) << units;
}

TEST(ToneUnits, FrequenciesGiveTheGeneratorDivisor) {
  // The divisor is the generator clock of about 1.193 MHz divided by the frequency and rounded
  // down, so 440 gives 2711. Frequency 0 gets the rest divisor 18, far above hearing, and a result
  // of 0 marks a frequency that is refused, such as 36.
  const std::pair<std::int16_t, std::uint16_t> cases[] = {
      {0, 18},     {37, 32248}, {262, 4554}, {440, 2711}, {494, 2415},
      {32767, 36}, {36, 0},     {1, 0},      {-1, 0},     {-32768, 0}};
  for (const auto& [f, divisor] : cases) EXPECT_EQ(frequency_divisor(f), divisor) << f;
}

class ToneQueueTest : public SoundTest {};

TEST_F(ToneQueueTest, ToneCallsQueueOneNoteOfTheRoundedDuration) {
  set_music_mode(MusicMode::background);
  sound_tone(440, 0.1f);    // 2 units
  sound_tone(440, 1.0f);    // 22 units
  sound_tone(440, 0.25f);   // 5.5 units, to even: 6
  sound_tone(0, 0.1f);      // a rest
  sound_tone(32767, 0.1f);  // above hearing
  // This makes 70000 units, more than 16 bits hold, so the record is stored with 65535 units and
  // no error is raised.
  sound_tone(440, 70000.0f / 22);
  sound_tone(440, 0.02f);  // below 1/44 tick: nothing
  EXPECT_EQ(waiting(), (std::vector<ToneRecord>{note(2, 440), note(22, 440), note(6, 440),
                                                note(2, 0), note(2, 32767), note(65535, 440)}));
  EXPECT_EQ(tone_queue().note_count, 6);
  EXPECT_EQ(host.now(), 0);
}

TEST_F(ToneQueueTest, RefusedToneCallsRaiseIllegalFunctionCallAndQueueNothing) {
  // -0.0f compares equal to zero in C++ and still has to raise the error, whereas 0.0f is the stop
  // request tested below. A check with == 0 alone would confuse the two.
  const std::pair<std::int16_t, float> cases[] = {{36, 0.1f},
                                                  {-1, 0.1f},
                                                  {1, 0.1f},
                                                  {440, -0.5f},
                                                  {440, -0.0f},
                                                  {440, 65536.0f},
                                                  {440, std::numeric_limits<float>::infinity()},
                                                  {440, std::numeric_limits<float>::quiet_NaN()}};
  for (const auto& [f, d] : cases) {
    try {
      sound_tone(f, d);
      ADD_FAILURE() << f << " " << d;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, ERR_ILLEGAL_FUNCTION_CALL);
    }
    // Checked after every row, so a call that queued its record before raising the error would be
    // caught.
    EXPECT_EQ(tone_queue().count, 0);
  }
}

TEST_F(ToneQueueTest, ZeroDurationStopsWithoutLookingAtTheFrequency) {
  set_music_mode(MusicMode::background);
  sound_tone(440, 10.0f);
  sound_tone(440, 10.0f);
  go_to_step(5);
  // With a duration of 0.1 the frequency 36 is refused, so the stop has to be recognised before
  // the frequency is examined.
  sound_tone(36, 0.0f);
  EXPECT_FALSE(tone_queue().running);
  EXPECT_EQ(tone_queue().count, 0);
  EXPECT_EQ(tone_queue().note_count, 0);
  EXPECT_EQ(tone_queue().remaining, 0);
  // The speaker falls silent at once; the second tone never sounds.
  const auto& timeline = host.recording().timeline();
  ASSERT_FALSE(timeline.empty());
  EXPECT_EQ(timeline.back().at, 5 * STEP_CYCLES);
  EXPECT_EQ(timeline.back().divisor, 0);
  // The two entries are the start of the first tone and the stop. The second tone was due at step
  // 1 + 330 = 331 and must leave no entry.
  EXPECT_EQ(timeline.size(), 2u);
  // A denormal below 2^-133 counts as zero too.
  sound_tone(440, 1e-40f);
  EXPECT_EQ(tone_queue().count, 0);
}

TEST_F(ToneQueueTest, RecordsSoundBackToBackFromTheStepAfterTheStart) {
  set_music_mode(MusicMode::background);
  go_to_step(10);
  // A start in the middle of a step does not sound at once: the first record waits for the next
  // step boundary, here step 11.
  host.wait(0, host.now() + 100);  // between two steps
  sound_tone(440, 0.1f);           // 3 steps
  sound_tone(262, 1.0f);           // 33 steps
  EXPECT_EQ(tone_queue().count, 2);
  go_to_step(11);  // the first is taken at the next step
  EXPECT_EQ(tone_queue().count, 1);
  EXPECT_EQ(tone_queue().remaining, 3);
  go_to_step(14);
  EXPECT_EQ(tone_queue().count, 0);
  // A record ends and the next one is loaded in the same step, so remaining goes from 1 straight
  // to 33 and no silent step comes between them.
  EXPECT_EQ(tone_queue().remaining, 33);
  go_to_step(46);
  EXPECT_TRUE(tone_queue().running);
  go_to_step(47);
  EXPECT_FALSE(tone_queue().running);
  const std::vector<platform::GeneratorChange> expected = {
      {11 * STEP_CYCLES, 2711}, {14 * STEP_CYCLES, 4554}, {47 * STEP_CYCLES, 0}};
  const auto& timeline = host.recording().timeline();
  ASSERT_EQ(timeline.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(timeline[i].at, expected[i].at) << i;
    EXPECT_EQ(timeline[i].divisor, expected[i].divisor) << i;
  }
}

TEST_F(ToneQueueTest, QueueIsBusyUntilAtMostOneNoteWaitsAndTheSoundingOneIsInItsLastStep) {
  enqueue_tone(ToneKind::note, 2, 440);  // 3 steps
  enqueue_tone(ToneKind::gap, 1, 0);     // 1 step
  enqueue_tone(ToneKind::note, 2, 440);
  start_sequencer();
  // Step by step: (note_count | remaining) >= 2.
  const bool busy[] = {true, true, true, false, false, true, true, false, false};
  for (int s = 0; s < 9; ++s) {
    go_to_step(s);
    EXPECT_EQ(queue_busy(), busy[s]) << "step " << s;
  }
}

TEST_F(ToneQueueTest, ForegroundToneWaitsUntilTheSoundingToneIsInItsLastStep) {
  sound_tone(440, 1.0f);  // idle queue: returns at once
  EXPECT_EQ(host.now(), 0);
  go_to_step(1);  // the 33-step tone begins
  sound_tone(262, 1.0f);
  // The tone covers steps 1 to 33. Returning in the last of them leaves the caller time to queue
  // another tone before the ring runs dry.
  EXPECT_EQ(host.now(), 33 * STEP_CYCLES);  // its last step
  const auto& timeline = host.recording().timeline();
  // The clock stands at step 33, yet the timeline already holds changes that lie ahead: the second
  // tone at step 34 and the final stop at 34 + 33 = 67.
  ASSERT_EQ(timeline.size(), 3u);
  EXPECT_EQ(timeline[1].at, 34 * STEP_CYCLES);  // no gap between the two
  EXPECT_EQ(timeline[1].divisor, 4554);
}

TEST_F(ToneQueueTest, ForegroundToneCallsInALoopPlayWithoutAGap) {
  const int TONES = 200;
  for (int i = 0; i < TONES; ++i) {
    // A duration of 0.1 is 2 units or 3 steps, and frequency 0 queues a rest that counts as a
    // note. From the second call on, the loop is held until the sounding tone's last step: call 1
    // returns at step 3, call 2 at step 6.
    sound_tone(static_cast<std::int16_t>(i % 2 == 0 ? 440 : 0), 0.1f);
    // The loop runs at most two tones ahead of the sound.
    EXPECT_LE(tone_queue().note_count, 2) << i;
  }
  go_to_step(1 + 3 * TONES);
  const auto& timeline = host.recording().timeline();
  ASSERT_EQ(timeline.size(), TONES + 1u);
  for (int i = 0; i < TONES; ++i) {
    EXPECT_EQ(timeline[i].at, (1 + 3 * i) * STEP_CYCLES) << i;
    EXPECT_EQ(timeline[i].divisor, i % 2 == 0 ? 2711 : REST_DIVISOR) << i;
  }
  EXPECT_EQ(timeline.back().at, (1 + 3 * TONES) * STEP_CYCLES);
  EXPECT_EQ(timeline.back().divisor, 0);
  EXPECT_EQ(dry_runs(), 0);
}

TEST_F(ToneQueueTest, ALateToneAfterTheRingRanDryIsCounted) {
  set_music_mode(MusicMode::background);
  sound_tone(440, 0.1f);  // steps 1 to 3
  go_to_step(5);          // it ended at step 4
  sound_tone(440, 0.1f);
  EXPECT_EQ(dry_runs(), 1);
  // The second tone started at step 6 and ended at step 9. A wait of 91 steps passes for a pause,
  // while the single step of lateness above was counted.
  go_to_step(100);  // a pause between pieces is no dry run
  sound_tone(440, 0.1f);
  EXPECT_EQ(dry_runs(), 1);
}

TEST_F(ToneQueueTest, TraceTellsEachRecordBegunAndTheGeneratorSwitchedOff) {
  std::ostringstream trace;
  host.set_trace_stream(&trace);
  set_music_mode(MusicMode::background);
  enqueue_tone(ToneKind::note, 2, 440);
  enqueue_tone(ToneKind::gap, 1, 0);
  enqueue_tone(ToneKind::note, 22, 262);
  start_sequencer();
  // A loop that watches only the retrace: each record is still traced at its own step.
  while (step() < 6) idle_pass(platform::WATCH_RETRACE);
  go_to_step(10);
  stop_sound();
  // A step is 2048 cycles, so step 4 is cycle 8192. The gap is traced with the rest divisor 18,
  // and the stop appears as a silence event at the step where it was called.
  const std::string expected =
      "{\"t\":0.001716,\"cycle\":2048,\"ev\":\"tone\",\"step\":1,\"kind\":\"note\","
      "\"divisor\":2711,\"steps\":3}\n"
      "{\"t\":0.006866,\"cycle\":8192,\"ev\":\"tone\",\"step\":4,\"kind\":\"gap\","
      "\"divisor\":18,\"steps\":1}\n"
      "{\"t\":0.008582,\"cycle\":10240,\"ev\":\"tone\",\"step\":5,\"kind\":\"note\","
      "\"divisor\":4554,\"steps\":33}\n"
      "{\"t\":0.017164,\"cycle\":20480,\"ev\":\"silence\",\"step\":10}\n";
  EXPECT_EQ(trace.str(), expected);
  // The stream is a local variable and the host outlives it, so the host must let go of it before
  // the test returns.
  host.set_trace_stream(nullptr);
}

TEST_F(ToneQueueTest, FullQueueHoldsABackgroundToneUntilTheSequencerTakesARecord) {
  set_music_mode(MusicMode::background);
  for (int i = 0; i < TONE_QUEUE_CAPACITY; ++i) {
    ASSERT_EQ(enqueue_tone(ToneKind::note, 2, 440), EnqueueResult::ok);
  }
  EXPECT_EQ(enqueue_tone(ToneKind::note, 2, 440), EnqueueResult::full);
  // Full comes before the frequency is looked at.
  EXPECT_EQ(enqueue_tone(ToneKind::note, 2, 5), EnqueueResult::full);
  // Nothing would ever make room in a full ring without a running sequencer. sound_tone is then
  // held until the first record is taken at step 1, and its own record goes into the last place.
  start_sequencer();
  sound_tone(262, 0.1f);
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(tone_queue().count, TONE_QUEUE_CAPACITY);
  EXPECT_EQ(tone_queue().waiting(TONE_QUEUE_CAPACITY - 1), note(2, 262));
}

TEST_F(ToneQueueTest, GapRecordsAreSilentAndDoNotCount) {
  // The frequency 440 is ignored for a gap: the stored record equals gap(10), which has none.
  EXPECT_EQ(enqueue_tone(ToneKind::gap, 10, 440), EnqueueResult::ok);
  EXPECT_EQ(enqueue_tone(ToneKind::note, 10, 5), EnqueueResult::bad_frequency);
  EXPECT_EQ(waiting(), std::vector<ToneRecord>{gap(10)});
  EXPECT_EQ(tone_queue().note_count, 0);
}

// Everything a polling loop can see must stay as it is until the cycle next_sound_change names.
TEST_F(ToneQueueTest, NothingObservableChangesBeforeTheAnnouncedStep) {
  on_music_low(2, [] {});
  music_events_on();
  for (int i = 0; i < 5; ++i) {
    // The notes have 1, 8, 15, 22 and 29 units and the gaps 0 to 4, so the run includes one-step
    // notes and a gap of no length.
    enqueue_tone(ToneKind::note, static_cast<std::uint16_t>(1 + 7 * i), 440);
    enqueue_tone(ToneKind::gap, static_cast<std::uint16_t>(i), 0);
  }
  start_sequencer();
  // remaining is left out on purpose, as it falls at every step without being announced.
  // queue_busy() covers the one moment at which a waiting caller would notice it.
  auto seen = [&] {
    const ToneQueue& q = tone_queue();
    return std::make_tuple(q.count, q.note_count, q.running, queue_busy(), music_event().raised);
  };
  std::int64_t announced = next_sound_change() / STEP_CYCLES;
  auto before = seen();
  int changes = 0;
  for (std::int64_t s = 1; std::get<2>(before); ++s) {
    go_to_step(s);
    const auto now_seen = seen();
    if (now_seen != before) {
      EXPECT_EQ(s, announced) << "a change at step " << s << " was not announced";
      ++changes;
    }
    EXPECT_LE(s, announced) << "the announced step " << announced << " was passed";
    // An announcement may come without a visible change, but a change must not come without an
    // announcement. So the next one is requested whenever the announced step is reached, whether
    // or not anything changed.
    if (s == announced) announced = next_sound_change() / STEP_CYCLES;
    before = now_seen;
  }
  // Guards against a run in which hardly anything happened and the checks above proved nothing.
  EXPECT_GT(changes, 10);
  EXPECT_EQ(next_sound_change(), platform::NEVER);
}

// Shared by the handlers, which take no arguments and cannot reach the fixture. SetUp clears them
// before each event test.
int calls = 0;
int depth = 0;
int deepest = 0;
std::vector<std::int64_t> call_steps;

// Notes the step at which the handler ran, which can be later than the step at which the event was
// raised.
void count_call() {
  ++calls;
  call_steps.push_back(platform::host().now() / STEP_CYCLES);
}

// Queues one more note, then polls until it has begun: the queue drains through the threshold
// while the handler still runs.
void queue_and_poll_inside() {
  ++depth;
  deepest = std::max(deepest, depth);
  count_call();
  // The first call alone queues another note. The second delivery would otherwise queue a third
  // note, and so on without end.
  if (calls == 1) {
    play_music("mbc64");
    while (tone_queue().count > 0) {
      poll_events();
      idle_pass(WATCH_SOUND);
    }
    // Polls once more for anything that happened during the last idle pass, while the handler
    // still counts as running.
    poll_events();
  }
  --depth;
}

class MusicEventTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    calls = depth = deepest = 0;
    call_steps.clear();
  }
  // Polls at every step until the sequencer stops.
  void poll_until_idle() {
    // Moving a single step between polls makes the recorded step the one in which the event was
    // raised.
    while (tone_queue().running) {
      poll_events();
      go_to_step(step() + 1);
    }
    poll_events();
  }
};

TEST_F(MusicEventTest, RaisedOnceAsTheLastQueuedNoteStartsAndNotByGaps) {
  on_music_low(1, count_call);
  music_events_on();
  play_music("mbl4cde");  // three notes of 175 + 25 units: 262 and 37 steps
  poll_until_idle();
  // The notes begin at steps 1, 300 and 599. The event belongs to the note taken while note_count
  // equals the threshold of 1, which is e at step 599; the gaps between them raise nothing.
  EXPECT_EQ(call_steps, std::vector<std::int64_t>{1 + 2 * 299});
}

TEST_F(MusicEventTest, HigherThresholdFiresWhenTheWaitingNotesDropThroughIt) {
  on_music_low(3, count_call);
  music_events_on();
  play_music("mbl4ml cdefg");  // legato: 200 units, 300 steps each
  // The notes begin 300 steps apart, and the third, at step 601, is taken while three are waiting.
  poll_until_idle();
  // Five waiting: taking the third leaves two.
  EXPECT_EQ(call_steps, std::vector<std::int64_t>{1 + 2 * 300});
}

TEST_F(MusicEventTest, ThresholdOutsideOneToThirtyTwoIsRefused) {
  for (const int t : {0, 33, -1}) {
    try {
      on_music_low(static_cast<std::int16_t>(t), count_call);
      ADD_FAILURE() << t;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, ERR_ILLEGAL_FUNCTION_CALL);
    }
  }
  on_music_low(32, count_call);
  EXPECT_EQ(music_event().threshold, 32);
}

TEST_F(MusicEventTest, DeliveredOnlyInsidePollEvents) {
  on_music_low(1, count_call);
  music_events_on();
  play_music("mbc");
  go_to_step(5);
  EXPECT_TRUE(music_event().raised);
  // Both calls look at the sequencer, but neither may run the handler although the event is
  // already raised.
  queue_busy();
  wait_foreground();
  EXPECT_EQ(calls, 0);
  poll_events();
  EXPECT_EQ(calls, 1);
  poll_events();
  EXPECT_EQ(calls, 1);
}

TEST_F(MusicEventTest, OccurrencesWhileOffAreLostAndWhileStoppedAreKept) {
  on_music_low(1, count_call);
  play_music("mbc");  // off: the sequencer does not test the event
  go_to_step(5);
  poll_events();
  music_events_on();
  poll_events();
  EXPECT_EQ(calls, 0);

  // In the stopped state the event is still noticed: the poll at step 405 turns it into pending
  // without calling the handler, and switching events on again lets the next poll deliver it.
  music_events_stop();
  go_to_step(400);
  play_music("mbc");
  go_to_step(405);
  poll_events();
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(music_event().pending);
  music_events_on();
  poll_events();
  EXPECT_EQ(calls, 1);

  // Raised, then switched off before any poll noticed it: dropped.
  go_to_step(800);
  // By step 800 the note queued at step 400 has long ended, so this one begins at step 801 and
  // raises its own event.
  play_music("mbc");
  go_to_step(805);
  music_events_off();
  music_events_on();
  poll_events();
  EXPECT_EQ(calls, 1);
}

TEST_F(MusicEventTest, StopLeavesARaisedFlagSet) {
  on_music_low(1, count_call);
  music_events_on();
  play_music("mbcd");
  // d begins at step 1 + 299 = 300 with no note left behind it, so the event is raised before the
  // stop. The stop empties the queue but must not take back the event.
  go_to_step(305);  // d has begun
  sound_tone(37, 0.0f);
  poll_events();
  EXPECT_EQ(calls, 1);
}

TEST_F(MusicEventTest, HandlerIsNotReenteredAndRunsAgainAfterItReturns) {
  on_music_low(1, queue_and_poll_inside);
  music_events_on();
  play_music("mbc");
  // The first c raises the event at step 1. The c64 queued inside the handler begins at step 300
  // and raises it again; since the handler is still running, that occurrence is kept as pending.
  go_to_step(1);
  poll_events();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(deepest, 1);
  EXPECT_TRUE(music_event().pending);
  const std::int64_t returned = step();
  poll_events();
  EXPECT_EQ(calls, 2);
  // The held occurrence is delivered by the next poll without the clock moving, so it carries the
  // step at which the first handler returned.
  EXPECT_EQ(call_steps.back(), returned);
}

TEST_F(MusicEventTest, HandlerThatSwitchesTheEventOffLeavesItOff) {
  on_music_low(1, [] {
    count_call();
    music_events_off();
  });
  music_events_on();
  play_music("mbc");
  go_to_step(1);
  poll_events();
  // The return from the handler must not switch the event back on, and the suspension that blocks
  // re-entry must be lifted as well.
  EXPECT_FALSE(music_event().enabled);
  EXPECT_FALSE(music_event().suspended);
  play_music("mbc");
  // The second c begins at step 300, after the first note and its gap, so by step 400 it has
  // passed the threshold with the event off.
  go_to_step(400);
  poll_events();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace veldorin::testing
