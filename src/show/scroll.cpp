#include "show/scroll.h"

#include <cstdint>
#include <string>

#include "display/blocks.h"
#include "display/lines.h"
#include "host/data_file_fault.h"
#include "show/show_driver.h"
#include "show/show_state.h"
#include "show/timing.h"
#include "sound/tone_queue.h"

namespace veldorin {
namespace {

inline constexpr int SCROLL_FRAMES = 160;
inline constexpr int STRIP_ELEMENTS = 102;
inline constexpr float FRAME_DELAY = 0.02f;

// The band's bottom row, where every block of the scene has its stored row 0.
inline constexpr std::int16_t BAND_BOTTOM = 50;
inline constexpr std::int16_t BAND_TOP = 149;
inline constexpr std::int16_t BAND_RIGHT = 319;

}  // namespace

void show_first_picture() {
  ShowState& st = show_state();
  poll_events();
  load_image_file("VELD1.GFX", st.scene_image, 0);
  poll_events();
  // With y pointing up, logical (x, y) is screen pixel (x, 199 - y).
  set_window(0, 0, 319, 199, 0);
  poll_events();
  {
    // A picture that does not fit its place is the file's fault, told with it.
    const DataFileInUse placing("VELD1.GFX", "a picture");
    place_block(0, BAND_BOTTOM, st.scene_image, 0, PLACE_COPY);
  }
  poll_events();
}

void scroll_panorama() {
  ShowState& st = show_state();
  poll_events();
  load_image_file("VELD2.GFX", st.strip_images, 0);
  poll_events();
  st.scroll_step = 2;
  for (int frame = 0; frame < SCROLL_FRAMES; ++frame) {
    poll_events();
    // The band without its rightmost columns, to be put back further right.
    capture_block(0, BAND_BOTTOM, static_cast<std::int16_t>(BAND_RIGHT - st.scroll_step), BAND_TOP,
                  st.scene_image, 0);
    poll_events();
    // Both placements land at the top of a display refresh.
    wait_retrace();
    {
      const DataFileInUse placing("VELD2.GFX", "strip " + std::to_string(frame + 1) + " of " +
                                                   std::to_string(SCROLL_FRAMES));
      place_block(0, BAND_BOTTOM, st.strip_images, STRIP_ELEMENTS * frame, PLACE_COPY);
    }
    poll_events();
    place_block(st.scroll_step, BAND_BOTTOM, st.scene_image, 0, PLACE_COPY);
    poll_events();
    // Ends at the next clock tick: one frame per tick whatever the speed of the machine.
    delay_seconds(FRAME_DELAY);
    poll_events();
    if (escape_pressed()) {
      st.quit_requested = FLAG_TRUE;
      break;
    }
  }
  poll_events();
}

}  // namespace veldorin
