// The strings of lights drawn over the scene (92 items of patterned lines and the lamps' dark
// colours), and a batch of patterned lines on their own.
#include <benchmark/benchmark.h>

#include "bench/micro/virtual_show.h"
#include "display/lines.h"
#include "show/light_strings.h"

namespace veldorin::bench {
namespace {

void draw_light_strings_once(benchmark::State& state) {
  VirtualShow show;
  fill_screen_with_pattern();
  for (auto _ : state) draw_light_strings();
}
BENCHMARK(draw_light_strings_once)->Name("draw_light_strings");

// As many lines as the strings hold, spread over the screen in every direction.
void patterned_lines(benchmark::State& state) {
  VirtualShow show;
  for (auto _ : state) {
    for (int i = 0; i < 404; ++i) {
      const auto x = static_cast<std::int16_t>((i * 37) % 320);
      const auto y = static_cast<std::int16_t>((i * 53) % 200);
      draw_line(x, y, static_cast<std::int16_t>(319 - x), static_cast<std::int16_t>(y / 2),
                static_cast<std::int16_t>(176 + i % 35), 0x552A, 0);
    }
  }
  state.SetItemsProcessed(state.iterations() * 404);
}
BENCHMARK(patterned_lines);

}  // namespace
}  // namespace veldorin::bench
