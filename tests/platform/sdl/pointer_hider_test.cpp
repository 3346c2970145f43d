// The pointer in full screen: hidden while still, shown while it moves, hidden again after the
// stillness, and the window's sleep told when that moment comes.
#include "platform/sdl/pointer_hider.h"

#include <gtest/gtest.h>

#include <vector>

namespace veldorin::platform {
namespace {

struct Hider {
  std::vector<bool> shown;  // every change, in order
  PointerHider hider{[this](bool visible) { shown.push_back(visible); }};
};

TEST(PointerHider, HidesInFullScreenShowsOnMotionAndHidesAgainAfterTheStillness) {
  Hider h;
  h.hider.moved(100);  // in a window the pointer stays whatever it does
  EXPECT_EQ(h.hider.timeout_ms(100), -1);
  EXPECT_TRUE(h.shown.empty());

  h.hider.full_screen(true);
  EXPECT_EQ(h.shown, std::vector<bool>{false});
  EXPECT_EQ(h.hider.timeout_ms(200), -1);  // nothing is due: the window's sleep has no deadline

  h.hider.moved(1000);
  h.hider.moved(1500);  // each motion starts the stillness again
  EXPECT_EQ(h.shown, (std::vector<bool>{false, true}));
  EXPECT_EQ(h.hider.timeout_ms(1500), static_cast<int>(PointerHider::STILL_MS));
  h.hider.look(1500 + PointerHider::STILL_MS - 1);
  EXPECT_TRUE(h.hider.visible());
  EXPECT_EQ(h.hider.timeout_ms(1500 + PointerHider::STILL_MS - 1), 1);
  h.hider.look(1500 + PointerHider::STILL_MS + 7);  // a late look hides it all the same
  EXPECT_EQ(h.shown, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(h.hider.timeout_ms(9000), -1);

  h.hider.moved(9000);
  h.hider.full_screen(false);  // back in a window: shown for good, no hide due
  EXPECT_EQ(h.shown, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(h.hider.timeout_ms(9000), -1);
  h.hider.look(20000);
  EXPECT_TRUE(h.hider.visible());
}

TEST(PointerHider, TheMomentIsFoundAcrossTheMillisecondClocksWrap) {
  Hider h;
  h.hider.full_screen(true);
  const std::uint32_t late = 0xFFFFFFFFu - 500;
  h.hider.moved(late);
  EXPECT_EQ(h.hider.timeout_ms(late), static_cast<int>(PointerHider::STILL_MS));
  EXPECT_EQ(h.hider.timeout_ms(late + 1000), 1000);  // past the wrap
  h.hider.look(late + 1000);
  EXPECT_TRUE(h.hider.visible());
  h.hider.look(late + PointerHider::STILL_MS);
  EXPECT_FALSE(h.hider.visible());
}

}  // namespace
}  // namespace veldorin::platform
