// Times whole-screen block capture and placement, the scroll's per-frame block work and a batch
// of patterned lines, on the virtual host. Prints microseconds per call (best of several rounds,
// so that a busy machine does not inflate the figure).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "display/blocks.h"
#include "display/lines.h"
#include "display/screen.h"
#include "platform/virtual/virtual_host.h"
#include "show/show_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each of the seven rounds times a whole batch and divides by `calls`, which spreads the cost of
// reading the clock over the batch. `calls` must be above zero.
double best_microseconds(int calls, const std::function<void()>& body) {
  double best = 1e30;
  for (int round = 0; round < 7; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) body();
    const std::chrono::duration<double, std::micro> took = Clock::now() - start;
    best = std::min(best, took.count() / calls);
  }
  return best;
}

}  // namespace

int main() {
  using namespace veldorin;
  platform::VirtualHost host;
  platform::set_host(&host);
  reset_program_state();
  open_screen(GRAPHICS_MODE);
  for (int i = 0; i < SCREEN_PIXELS; ++i) frame_buffer().pixels[i] = static_cast<std::uint8_t>(i);

  Int16Array whole;
  // The argument is the highest index, not the count: 64004 bytes are 32002 two-byte elements, 0
  // to 32001.
  whole.create(32001);  // 4 + 64000 bytes
  Int16Array band;
  band.create(16000);

  std::printf("capture 320x200:        %8.2f us\n",
              best_microseconds(2000, [&] { capture_block(0, 0, 319, 199, whole, 0); }));
  // Reads the block that the capture measurement left in `whole`, so it has to come after it.
  std::printf("place 320x200 copy:     %8.2f us\n",
              best_microseconds(2000, [&] { place_block(0, 0, whole, 0, PLACE_COPY); }));
  std::printf("place 320x200 xor:      %8.2f us\n",
              best_microseconds(2000, [&] { place_block(0, 0, whole, 0, PLACE_XOR); }));
  set_window(0, 0, 319, 199, 0);
  std::printf("scroll frame (318x100 capture + place): %8.2f us\n", best_microseconds(2000, [&] {
                // Columns 0 to 317 land on 2 to 319, moving the band two pixels right without
                // passing the screen edge. The block takes 4 + 318 * 100 = 31804 bytes, which fits
                // in `band`.
                capture_block(0, 50, 317, 149, band, 0);
                place_block(2, 50, band, 0, PLACE_COPY);
              }));
  reset_window();
  std::printf("404 patterned lines:    %8.2f us\n", best_microseconds(200, [&] {
                for (int i = 0; i < 404; ++i) {
                  // Fixed multipliers scatter the lines yet repeat them exactly in each round. For
                  // i = 10 the line runs from 50,130 to 269,65 in colour 186.
                  const auto x = static_cast<std::int16_t>((i * 37) % 320);
                  const auto y = static_cast<std::int16_t>((i * 53) % 200);
                  draw_line(x, y, static_cast<std::int16_t>(319 - x),
                            static_cast<std::int16_t>(y / 2),
                            static_cast<std::int16_t>(176 + i % 35), 0x552A, 0);
                }
              }));
  return 0;
}
