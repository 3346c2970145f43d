// The music-string interpreter queuing a whole phrase, and the jingle's table compiled from the
// built-in data.
#include <benchmark/benchmark.h>

#include <string_view>

#include "bench/micro/virtual_show.h"
#include "show/carols.h"
#include "show/melody.h"
#include "sound/music_string.h"
#include "sound/tone_queue.h"

namespace veldorin::bench {
namespace {

// Arg: which phrase. The queue is emptied between runs, outside the timing, so that each run
// starts from the same empty queue; a phrase that fills it waits only on the virtual clock.
void play_music_phrase(benchmark::State& state) {
  VirtualShow show;
  const std::string_view phrase = state.range(0) == 0 ? FIRST_CAROL_OPENING : SECOND_CAROL_OPENING;
  int records = 0;
  for (auto _ : state) {
    play_music(phrase);
    state.PauseTiming();
    records = tone_queue().count;
    stop_sound();
    reset_music_state();
    state.ResumeTiming();
  }
  state.counters["records_queued"] = records;
}
BENCHMARK(play_music_phrase)->ArgName("carol_opening")->Arg(0)->Arg(1);

void build_melody_table_once(benchmark::State& state) {
  VirtualShow show;
  for (auto _ : state) build_melody_table();
}
BENCHMARK(build_melody_table_once)->Name("build_melody_table");

}  // namespace
}  // namespace veldorin::bench
