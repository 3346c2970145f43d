// The panorama scroll's work in one frame, and the whole-screen block operations it is built
// from.
#include <benchmark/benchmark.h>

#include "bench/micro/virtual_show.h"
#include "display/blocks.h"
#include "display/lines.h"
#include "show/show_state.h"

namespace veldorin::bench {
namespace {

constexpr int SCROLL_FRAMES = 160;
constexpr int STRIP_ELEMENTS = 102;
constexpr std::int16_t BAND_BOTTOM = 50;
constexpr std::int16_t BAND_TOP = 149;

// One frame as the scroll has it: the band less its two rightmost columns captured, then the
// frame's strip placed at the left edge and the band put back two columns further right.
void scroll_frame(benchmark::State& state) {
  VirtualShow show;
  ShowState& st = show_state();
  st.scene_image.create(SCENE_IMAGE_UPPER);
  st.strip_images.create(STRIP_IMAGES_UPPER);
  fill_screen_with_pattern();
  set_window(0, 0, 319, 199, 0);
  for (int i = 0; i < SCROLL_FRAMES; ++i) {
    const auto x = static_cast<std::int16_t>(2 * i);
    capture_block(x, BAND_BOTTOM, static_cast<std::int16_t>(x + 1), BAND_TOP, st.strip_images,
                  STRIP_ELEMENTS * i);
  }
  int frame = 0;
  for (auto _ : state) {
    capture_block(0, BAND_BOTTOM, 317, BAND_TOP, st.scene_image, 0);
    place_block(0, BAND_BOTTOM, st.strip_images, STRIP_ELEMENTS * frame, PLACE_COPY);
    place_block(2, BAND_BOTTOM, st.scene_image, 0, PLACE_COPY);
    frame = (frame + 1) % SCROLL_FRAMES;
  }
}
BENCHMARK(scroll_frame);

void capture_whole_screen(benchmark::State& state) {
  VirtualShow show;
  fill_screen_with_pattern();
  Int16Array whole;
  whole.create(32001);  // the 4-byte header and 64000 pixels
  for (auto _ : state) capture_block(0, 0, 319, 199, whole, 0);
}
BENCHMARK(capture_whole_screen);

// Arg: the place action.
void place_whole_screen(benchmark::State& state) {
  VirtualShow show;
  fill_screen_with_pattern();
  Int16Array whole;
  whole.create(32001);
  capture_block(0, 0, 319, 199, whole, 0);
  const auto action = static_cast<std::int16_t>(state.range(0));
  for (auto _ : state) place_block(0, 0, whole, 0, action);
}
BENCHMARK(place_whole_screen)->ArgName("action")->Arg(PLACE_COPY)->Arg(PLACE_XOR);

}  // namespace
}  // namespace veldorin::bench
