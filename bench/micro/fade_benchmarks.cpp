// One step of each palette fade: the blend of 256 entries and the 768 register writes at the top
// of a frame, as every one of the show's 300-step fades repeats them.
#include <benchmark/benchmark.h>

#include "bench/micro/virtual_show.h"
#include "show/palettes.h"
#include "show/show_state.h"

namespace veldorin::bench {
namespace {

PaletteSet evening_set(int seed) {
  PaletteSet set{};
  for (std::size_t i = 0; i < set.size(); ++i) {
    const auto v = [&](int k) { return static_cast<std::int16_t>((i * 5 + seed * 11 + k) % 64); };
    set[i] = {v(0), v(17), v(41)};
  }
  return set;
}

void fade_in_step(benchmark::State& state) {
  VirtualShow show;
  const PaletteSet target = evening_set(1);
  for (auto _ : state) fade_in(target, 1, FLAG_FALSE);
}
BENCHMARK(fade_in_step);

void cross_fade_step(benchmark::State& state) {
  VirtualShow show;
  const PaletteSet source = evening_set(1);
  const PaletteSet target = evening_set(2);
  for (auto _ : state) cross_fade(source, target, 1, FLAG_FALSE);
}
BENCHMARK(cross_fade_step);

}  // namespace
}  // namespace veldorin::bench
