#include "platform/sdl/frame_handover.h"

#include <gtest/gtest.h>

namespace veldorin::platform {
namespace {

struct Display {
  std::array<std::uint8_t, 64000> pixels{};
  std::array<std::array<std::uint8_t, 3>, 256> registers{};
  DisplaySource source() const { return {pixels.data(), registers.data()}; }
};

TEST(FrameHandover, PresenterGetsTheLatestFrameAndSkipsTheOnesItMissed) {
  FrameHandover handover;
  Display d;
  EXPECT_EQ(handover.take_latest(), nullptr);
  d.pixels[5] = 1;
  EXPECT_TRUE(handover.compose(d.source(), 10));
  d.registers[1] = {63, 0, 0};
  EXPECT_TRUE(handover.compose(d.source(), 11));
  const ComposedFrame* frame = handover.take_latest();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->number, 11);
  EXPECT_EQ(frame->pixels[5], 1);
  EXPECT_EQ(frame->registers[1][0], 63);
  EXPECT_EQ(handover.take_latest(), nullptr);
  EXPECT_EQ(handover.current(), frame);

  // The frame being presented is not written while the show goes on composing.
  d.pixels[5] = 2;
  EXPECT_TRUE(handover.compose(d.source(), 12));
  d.pixels[5] = 3;
  EXPECT_TRUE(handover.compose(d.source(), 13));
  EXPECT_EQ(frame->number, 11);
  EXPECT_EQ(frame->pixels[5], 1);
  EXPECT_EQ(handover.take_latest()->pixels[5], 3);
}

TEST(FrameHandover, AnUnchangedDisplayIsNotHandedOverAgain) {
  FrameHandover handover;
  Display d;
  EXPECT_TRUE(handover.compose(d.source(), 0));
  handover.take_latest();
  EXPECT_FALSE(handover.compose(d.source(), 1));
  EXPECT_EQ(handover.take_latest(), nullptr);
  // A change in one register alone is a new frame.
  d.registers[255][2] = 1;
  EXPECT_TRUE(handover.compose(d.source(), 2));
  EXPECT_EQ(handover.take_latest()->number, 2);
  // A new window needs its first frame even when nothing changed.
  handover.forget_last();
  EXPECT_TRUE(handover.compose(d.source(), 3));
  EXPECT_FALSE(handover.compose({}, 4));
}

}  // namespace
}  // namespace veldorin::platform
