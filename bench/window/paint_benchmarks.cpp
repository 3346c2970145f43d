// The window's drawing on the processor: a whole picture drawn into memory, a frame that changes
// one colour only some rows hold, and a fade step from the frame's arrival to its picture; the
// last two also as a renderer's window fills its texture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/changed_rows.h"
#include "platform/sdl/picture_painter.h"
#include "platform/sdl/screen_texels.h"

namespace veldorin::platform {
namespace {

struct Scene {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(SCREEN_WIDTH * SCREEN_HEIGHT);
  ColourRegisterValues registers{};
  Scene() {
    // A band of varied colours in rows 50..149, black above and below, as in the night scene.
    for (int y = 50; y < 150; ++y) {
      for (int x = 0; x < SCREEN_WIDTH; ++x) {
        pixels[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] =
            static_cast<std::uint8_t>(1 + (x * 7 + y * 13) % 200);
      }
    }
    for (std::size_t i = 0; i < registers.size(); ++i) {
      registers[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i * 3 % 64),
                      static_cast<std::uint8_t>(i * 5 % 64)};
    }
  }
};

void paint_whole_picture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  Scene scene;
  PicturePainter painter;
  painter.lay_out(width, height);
  std::vector<std::uint32_t> target(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  ScreenRows all;
  all.set();
  for (auto _ : state) {
    const PixelColours colours = colours_in(scene.registers, {});
    benchmark::DoNotOptimize(painter.paint(scene.pixels.data(), colours, all,
                                           reinterpret_cast<std::uint8_t*>(target.data()),
                                           width * 4));
  }
}
// 1280 x 1000 and 960 x 800: whole-number blocks (--integer-scale) at 1920 x 1080 and in the
// window it opens at there.
BENCHMARK(paint_whole_picture)
    ->Args({960, 720})
    ->Args({1440, 1080})
    ->Args({667, 500})
    ->Args({1280, 1000})
    ->Args({960, 800});

// The window's side of a frame at the size it opens at on a 1920 x 1080 desktop: the rows whose
// look changed since the last frame are found and drawn.
class WindowAtDefaultSize {
 public:
  explicit WindowAtDefaultSize(const Scene& scene) {
    changed_.take(scene.pixels.data(), scene.registers);
    painter_.lay_out(WIDTH, HEIGHT);
  }
  void take_and_paint(const Scene& scene) {
    const ScreenRows rows = changed_.take(scene.pixels.data(), scene.registers);
    const PixelColours colours = colours_in(changed_.registers(), {});
    benchmark::DoNotOptimize(painter_.paint(changed_.pixels(), colours, rows,
                                            reinterpret_cast<std::uint8_t*>(target_.data()),
                                            WIDTH * 4));
  }

 private:
  static constexpr int WIDTH = 960;
  static constexpr int HEIGHT = 720;
  ChangedRows changed_;
  PicturePainter painter_;
  std::vector<std::uint32_t> target_ = std::vector<std::uint32_t>(WIDTH * HEIGHT);
};

// The same two frames as a renderer's window takes them: the band of rows that changed, drawn at
// the screen's own size into the texture's memory.
class TextureOfTheScreen {
 public:
  explicit TextureOfTheScreen(const Scene& scene) {
    texels_.take(scene.pixels.data(), scene.registers);
  }
  void take_and_paint(const Scene& scene) {
    const RowSpan band = texels_.take(scene.pixels.data(), scene.registers);
    texels_.paint(band, {},
                  reinterpret_cast<std::uint8_t*>(target_.data() + band.first * SCREEN_WIDTH),
                  SCREEN_WIDTH * 4);
    benchmark::DoNotOptimize(target_.data());
  }

 private:
  ScreenTexels texels_;
  std::vector<std::uint32_t> target_ = std::vector<std::uint32_t>(SCREEN_PIXELS);
};

// A frame after which one lamp colour changed: the rows are found and drawn. `Painter` is how a
// window takes the frame (WindowAtDefaultSize, TextureOfTheScreen).
template <class Painter>
void paint_one_colour_changed(benchmark::State& state) {
  Scene scene;
  for (int x = 100; x < 110; ++x)
    scene.pixels[static_cast<std::size_t>(80 * SCREEN_WIDTH + x)] = 250;
  Painter painter(scene);
  std::uint8_t step = 0;
  for (auto _ : state) {
    scene.registers[250] = {static_cast<std::uint8_t>(++step % 64), 0, 0};
    painter.take_and_paint(scene);
  }
}

// A fade step as the window takes it: every colour register moved, the same pixels, so the whole
// picture is drawn.
template <class Painter>
void paint_fade_step(benchmark::State& state) {
  Scene scene;
  Painter painter(scene);
  std::uint8_t step = 0;
  for (auto _ : state) {
    ++step;
    for (auto& rgb : scene.registers) rgb[0] = static_cast<std::uint8_t>((rgb[0] + step) % 64);
    painter.take_and_paint(scene);
  }
}

// The same fade step as the live window meets it: the thread slept between two frames while
// others ran, so the picture's memory and the painter's tables come from beyond the caches.
void paint_fade_step_cold(benchmark::State& state) {
  Scene scene;
  WindowAtDefaultSize painter(scene);
  // Well past a core's second-level cache, and half of a 32 MB shared last level.
  std::vector<std::uint8_t> other(16u << 20);
  std::uint8_t step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < other.size(); i += 64) ++other[i];
    benchmark::DoNotOptimize(other.data());
    ++step;
    for (auto& rgb : scene.registers) rgb[0] = static_cast<std::uint8_t>((rgb[0] + step) % 64);
    state.ResumeTiming();
    painter.take_and_paint(scene);
  }
}

// Each painter under the names the figures in BENCHMARKS.md give it.
BENCHMARK(paint_one_colour_changed<WindowAtDefaultSize>)->Name("one_colour_changed");
BENCHMARK(paint_fade_step<WindowAtDefaultSize>)->Name("fade_step");
// A fixed count: the walk between frames is not timed, and would otherwise go on for minutes.
BENCHMARK(paint_fade_step_cold)->Name("fade_step_cold")->Iterations(2000);
BENCHMARK(paint_one_colour_changed<TextureOfTheScreen>)->Name("texture_one_colour_changed");
BENCHMARK(paint_fade_step<TextureOfTheScreen>)->Name("texture_fade_step");

}  // namespace
}  // namespace veldorin::platform
