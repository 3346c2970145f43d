// The virtual host's runs of a looping show: each has a time base of its own from 0, while the
// recording's frames, sound and keys go on at their pace across the seam.
#include <gtest/gtest.h>

#include "platform/virtual/virtual_host.h"

namespace veldorin::platform {
namespace {

struct Composed {
  std::int64_t number;
  Cycles at;
};

// A run that ends at `end_cycles` on its time base, then the next one for a second.
struct Seam {
  VirtualHost host;
  std::vector<Composed> frames;
  Cycles end_cycles;

  explicit Seam(Cycles end) : end_cycles(end) {
    host.set_frame_listener([this](std::int64_t frame, Cycles at, const DisplaySource&) {
      frames.push_back({frame, at});
    });
    host.set_start_time(23LL * 360000 + 59 * 6000 + 59 * 100);  // 23:59:59.00
    while (host.now() < end) host.wait(0, end);
  }
};

TEST(VirtualRuns, TheNextRunTakesTheNextFrameOnATimeBaseFromZero) {
  // Ends just before a blank, on it, and just after it: the seam never loses or doubles a frame.
  for (const Cycles end : {blank_start_cycle(700) - 1, blank_start_cycle(700),
                           blank_start_cycle(700) + 1, Cycles{5 * GENERATOR_CLOCK_HZ}}) {
    Seam seam(end);
    const Cycles run_start = next_run_start(end);
    EXPECT_GE(run_start, end);
    ASSERT_TRUE(seam.host.start_next_run());
    EXPECT_EQ(seam.host.runs(), 2);
    EXPECT_EQ(seam.host.now(), 0);
    EXPECT_EQ(seam.host.run_start(), run_start);
    // A new process started then: the time of day it reads, gone on past midnight.
    EXPECT_EQ(hundredths_of(seam.host.time_of_day()),
              hundredths_of(time_of_day_after(23LL * 360000 + 59 * 6000 + 59 * 100, run_start)));
    const Cycles second = GENERATOR_CLOCK_HZ;
    while (seam.host.now() < second) seam.host.wait(0, second);
    EXPECT_EQ(seam.host.timeline_now(), run_start + second);
    EXPECT_EQ(seam.host.retrace_bit(), retrace_bit_at(second));

    ASSERT_GT(seam.frames.size(), 100u);
    for (std::size_t i = 1; i < seam.frames.size(); ++i) {
      EXPECT_EQ(seam.frames[i].number, seam.frames[i - 1].number + 1);
      const Cycles apart = seam.frames[i].at - seam.frames[i - 1].at;
      EXPECT_TRUE(apart == 17024 || apart == 17025) << "frame " << i << ": " << apart;
    }
    // The next run's own frames are at its blanks.
    const Composed& last = seam.frames.back();
    EXPECT_EQ(last.at - run_start, blank_start_cycle(first_frame_at_or_after(second + 1) - 1));
  }
}

TEST(VirtualRuns, TheSpeakerAndTheKeysAreOnTheRecordingsTime) {
  Seam seam(3 * GENERATOR_CLOCK_HZ);
  seam.host.add_key(seam.end_cycles + 2 * GENERATOR_CLOCK_HZ, 'k');
  ASSERT_TRUE(seam.host.start_next_run());
  const Cycles run_start = seam.host.run_start();
  seam.host.audio().generator_change(1000, 1193);
  ASSERT_EQ(seam.host.recording().timeline().size(), 1u);
  EXPECT_EQ(seam.host.recording().timeline()[0].at, run_start + 1000);
  // The key pressed 2 s after the first run's end comes that long after it, in the second run.
  while (seam.host.read_key().status == KeyRead::Status::none) seam.host.wait(WATCH_KEYS, NEVER);
  EXPECT_EQ(seam.host.timeline_now(), seam.end_cycles + 2 * GENERATOR_CLOCK_HZ);
}

}  // namespace
}  // namespace veldorin::platform
