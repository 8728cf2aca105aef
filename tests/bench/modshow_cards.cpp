// The music on the Gravis UltraSound and on the Sound Blaster Pro, in-process: the player, the
// driver and the emulated card for 60 virtual seconds of "coplurd.mod". The counter
// virtual_s_per_wall_s is the speed against real time.
#include <benchmark/benchmark.h>

#include "tests/modshow/devices/cardrun.h"

namespace {

void play(benchmark::State& state, const char* card) {
  const auto file = cardrun::coplurd();
  constexpr double kSeconds = 60;
  for (auto _ : state) {
    cardrun::CardRun r(card);
    if (!r.start(file)) state.SkipWithError("the module did not start");
    // The headless host pulls the audio bus every 10 ms of virtual time; do the same.
    std::size_t frames = 0;
    for (int slice = 0; slice < static_cast<int>(kSeconds) * 100; ++slice) {
      r.run(10 * vpc::kNsPerMs);
      frames += r.audio().size();
    }
    benchmark::DoNotOptimize(frames);
    r.stop();
  }
  state.counters["virtual_s_per_wall_s"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Gus(benchmark::State& state) { play(state, "gus"); }
void BM_SbPro(benchmark::State& state) { play(state, "sbpro"); }
BENCHMARK(BM_Gus)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SbPro)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
