#include "platform/sdl/frame_handover.h"

#include <gtest/gtest.h>

namespace veldorin::platform {
namespace {

using Handed = FrameHandover::Handed;

struct Display {
  std::array<std::uint8_t, 64000> pixels{};
  std::array<std::array<std::uint8_t, 3>, 256> registers{};
  DisplaySource source() const { return {pixels.data(), registers.data()}; }
};

TEST(FrameHandover, EachFrameWaitsForItsMomentAndALateWindowPassesOverTheOlderOnes) {
  FrameHandover handover;
  Display d;
  EXPECT_EQ(handover.take_due(NEVER - 1), nullptr);
  EXPECT_EQ(handover.next_cycle(), NEVER);
  d.pixels[5] = 1;
  EXPECT_EQ(handover.compose(d.source(), 10, 1000), Handed::first);
  d.registers[1] = {63, 0, 0};
  EXPECT_EQ(handover.compose(d.source(), 11, 2000), Handed::behind_others);
  d.pixels[5] = 2;
  EXPECT_EQ(handover.compose(d.source(), 12, 3000), Handed::behind_others);
  EXPECT_EQ(handover.next_cycle(), 1000);

  EXPECT_EQ(handover.take_due(999), nullptr);
  const ComposedFrame* frame = handover.take_due(1000);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->number, 10);
  EXPECT_EQ(frame->pixels[5], 1);
  EXPECT_EQ(frame->registers[1][0], 0);
  EXPECT_EQ(handover.current(), frame);
  EXPECT_EQ(handover.next_cycle(), 2000);

  // Taken late, past both moments: the latest due one is shown, the other passed over.
  frame = handover.take_due(5000);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->number, 12);
  EXPECT_EQ(frame->pixels[5], 2);
  EXPECT_EQ(frame->registers[1][0], 63);
  EXPECT_EQ(handover.frames_passed_over(), 1);
  EXPECT_EQ(handover.take_due(NEVER - 1), nullptr);
  EXPECT_EQ(handover.next_cycle(), NEVER);

  // The frame being presented is not written while the show goes on composing.
  for (int i = 0; i < 20; ++i) {
    d.pixels[5] = static_cast<std::uint8_t>(100 + i);
    handover.compose(d.source(), 13 + i, 6000 + i);
  }
  EXPECT_EQ(frame->number, 12);
  EXPECT_EQ(frame->pixels[5], 2);
  // A window held up that long keeps the newest frames; the oldest are given up.
  EXPECT_EQ(handover.next_cycle(), 6000 + 20 - FrameHandover::WAITING_CAPACITY);
  EXPECT_EQ(handover.take_due(NEVER - 1)->pixels[5], 119);
  EXPECT_EQ(handover.frames_passed_over(), 1 + 20 - 1);
}

TEST(FrameHandover, AnUnchangedDisplayIsNotHandedOverAgain) {
  FrameHandover handover;
  Display d;
  EXPECT_EQ(handover.compose(d.source(), 0, 0), Handed::first);
  handover.take_due(0);
  EXPECT_EQ(handover.compose(d.source(), 1, 10), Handed::no);
  EXPECT_EQ(handover.take_due(100), nullptr);
  // A change in one register alone is a new frame.
  d.registers[255][2] = 1;
  EXPECT_EQ(handover.compose(d.source(), 2, 20), Handed::first);
  EXPECT_EQ(handover.take_due(100)->number, 2);
  // A new window needs its first frame even when nothing changed.
  handover.forget_last();
  EXPECT_EQ(handover.compose(d.source(), 3, 30), Handed::first);
  EXPECT_EQ(handover.compose({}, 4, 40), Handed::no);
  // A frame composed ahead of its blank gives way to the same frame composed again; the window
  // is told again, as the one it waits for is the new one.
  d.pixels[0] = 9;
  EXPECT_EQ(handover.compose(d.source(), 3, 30), Handed::first);
  EXPECT_EQ(handover.take_due(30)->pixels[0], 9);
  // Composed ahead for a later blank, then the show woke earlier and drew: the earlier frame
  // takes its place, and the window must learn of its earlier moment.
  d.pixels[0] = 10;
  EXPECT_EQ(handover.compose(d.source(), 8, 80), Handed::first);
  d.pixels[0] = 11;
  EXPECT_EQ(handover.compose(d.source(), 6, 60), Handed::first);
  EXPECT_EQ(handover.next_cycle(), 60);
  EXPECT_EQ(handover.take_due(100)->pixels[0], 11);
  EXPECT_EQ(handover.frames_passed_over(), 0);
}

TEST(FrameHandover, APartWhoseWriteCountStoodStillIsTakenAsUnchangedWithoutALook) {
  FrameHandover handover;
  Display d;
  DisplayWrites writes;
  const DisplaySource counted{d.pixels.data(), d.registers.data(), &writes};
  EXPECT_EQ(handover.compose(counted, 0, 0), Handed::first);
  handover.take_due(0);
  // The counts vouch for the display: a change they do not show is not looked for.
  d.pixels[1] = 5;
  EXPECT_EQ(handover.compose(counted, 1, 10), Handed::no);
  ++writes.pixels;
  EXPECT_EQ(handover.compose(counted, 2, 20), Handed::first);
  EXPECT_EQ(handover.take_due(20)->pixels[1], 5);
  // A write that left the picture as it was hands nothing over, and leaves nothing to compare
  // at the next compose either.
  ++writes.registers;
  EXPECT_EQ(handover.compose(counted, 3, 30), Handed::no);
  d.registers[0][0] = 1;
  EXPECT_EQ(handover.compose(counted, 4, 40), Handed::no);
  // New registers alone: the frame has them and the pixels the last frame had, not a change of
  // the pixels that no count shows.
  ++writes.registers;
  d.pixels[3] = 8;
  EXPECT_EQ(handover.compose(counted, 5, 50), Handed::first);
  const ComposedFrame* frame = handover.take_due(50);
  EXPECT_EQ(frame->registers[0][0], 1);
  EXPECT_EQ(frame->pixels[1], 5);
  EXPECT_EQ(frame->pixels[3], 0);
  // New registers and new pixels together.
  ++writes.pixels;
  d.registers[0][0] = 2;
  ++writes.registers;
  EXPECT_EQ(handover.compose(counted, 6, 60), Handed::first);
  // A frame composed ahead of its blank, then a write before the blank: composed again.
  d.pixels[2] = 6;
  ++writes.pixels;
  EXPECT_EQ(handover.compose(counted, 6, 60), Handed::first);
  frame = handover.take_due(60);
  EXPECT_EQ(frame->pixels[2], 6);
  EXPECT_EQ(frame->pixels[3], 8);
  EXPECT_EQ(frame->registers[0][0], 2);
  // A new window has its first frame with the counts unmoved.
  handover.forget_last();
  EXPECT_EQ(handover.compose(counted, 7, 70), Handed::first);
  EXPECT_EQ(handover.take_due(70)->pixels[2], 6);
  EXPECT_EQ(handover.frames_passed_over(), 0);
}

}  // namespace
}  // namespace veldorin::platform
