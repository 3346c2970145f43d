// The pieces every host shares: the retrace bit a late wake keeps, the frames composed as time
// passes, the wait's deadline and the trace line.
#include <gtest/gtest.h>

#include "platform/frame_schedule.h"
#include "platform/late_retrace.h"
#include "platform/trace_line.h"
#include "platform/wait_deadline.h"

namespace veldorin::platform {
namespace {

TEST(LateRetrace, AWakePastTheEdgeKeepsTheBitItWaitedForOnce) {
  const Cycles blank = blank_start_cycle(10);         // the bit goes to 1 here
  const Cycles end = next_retrace_edge_after(blank);  // and back to 0 here
  const Cycles next_blank = blank_start_cycle(11);
  struct Case {
    const char* what;
    Cycles edge, woke_at;
    bool late;        // note_wake's answer
    bool first_read;  // the bit the show reads first, at the wake
  };
  const Case cases[] = {
      {"on time at the blank", blank, blank, false, true},
      {"within the blank", blank, end - 1, false, true},
      {"past the blank's end", blank, end + 10, true, true},
      {"past the next blank's start", blank, next_blank + 5, false, true},
      {"on time at the blank's end", end, end, false, false},
      {"past the next blank's start, waiting for the end", end, next_blank + 1, true, false},
  };
  for (const Case& c : cases) {
    LateRetrace keeper;
    EXPECT_EQ(keeper.note_wake(c.edge, c.woke_at), c.late) << c.what;
    EXPECT_EQ(keeper.bit_at(c.woke_at), c.first_read) << c.what;
    // Given once: the next read is the display's own bit again.
    EXPECT_EQ(keeper.bit_at(c.woke_at), retrace_bit_at(c.woke_at)) << c.what;
  }
  // A new wait forgets what an earlier late wake kept.
  LateRetrace keeper;
  ASSERT_TRUE(keeper.note_wake(blank, end + 10));
  keeper.forget();
  EXPECT_FALSE(keeper.bit_at(end + 10));
}

TEST(FrameSchedule, OneFrameForTheBlanksSleptThroughTheFirstOfThem) {
  FrameSchedule schedule;
  EXPECT_EQ(schedule.next_blank(), NEVER);
  EXPECT_FALSE(schedule.take_begun(blank_start_cycle(5)));  // stopped: no display
  schedule.start_at(blank_start_cycle(3) - 1);
  EXPECT_EQ(schedule.next_blank(), blank_start_cycle(3));
  EXPECT_FALSE(schedule.take_begun(blank_start_cycle(3) - 1));
  EXPECT_EQ(schedule.take_begun(blank_start_cycle(3)), 3);
  EXPECT_FALSE(schedule.take_begun(blank_start_cycle(3) + 100));
  // Asleep from frame 4's blank to past frame 7's: frame 4 is composed, 5 to 7 look the same.
  EXPECT_EQ(schedule.take_begun(blank_start_cycle(7) + 1), 4);
  EXPECT_EQ(schedule.next_blank(), blank_start_cycle(8));
  schedule.stop();
  EXPECT_EQ(schedule.next_blank(), NEVER);
}

TEST(WaitDeadline, TheEarliestOfWhatTheLoopWatches) {
  const Cycles t = blank_start_cycle(2) + 10;
  EXPECT_EQ(wait_deadline(0, t, NEVER), NEVER);
  EXPECT_EQ(wait_deadline(WATCH_KEYS, t, t + 5), t + 5);
  EXPECT_EQ(wait_deadline(WATCH_CLOCK, t, NEVER), next_tick_after(t));
  EXPECT_EQ(wait_deadline(WATCH_RETRACE, t, NEVER), next_retrace_edge_after(t));
  EXPECT_EQ(wait_deadline(WATCH_CLOCK | WATCH_RETRACE, t, t + 3), t + 3);
}

TEST(TraceLine, TheSameLineOnEveryHostWithTheWallClockBesideWhereThereIsOne) {
  EXPECT_EQ(trace_line(1193180, "scene", {{"name", std::string("fade_in")}}),
            R"({"t":1.000000,"cycle":1193180,"ev":"scene","name":"fade_in"})");
  EXPECT_EQ(trace_line(0, "key", {{"codes", std::vector<std::int64_t>{0, 72}}, {"x", true}}, 0.25),
            R"({"t":0.000000,"cycle":0,"wall":0.250000,"ev":"key","codes":[0,72],"x":true})");
  EXPECT_EQ(trace_line(2, "e\"v", {{"s", std::string("a\\b\n")}, {"n", std::int64_t{-3}}}),
            R"({"t":0.000002,"cycle":2,"ev":"e\"v","s":"a\\b\u000a","n":-3})");
}

}  // namespace
}  // namespace veldorin::platform
