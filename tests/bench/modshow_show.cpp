// The whole modshow show on the Gravis UltraSound, headless, without frame capture: the init
// pass, the music on the emulated card, every part the script selects, to the end part.
// Counter virtual_s_per_s: virtual seconds of show per second (target at least 100).
#include <string>

#include "modshow/kernel/start.h"
#include "tests/bench/whole_show.h"

namespace {

void BM_ModshowWholeShowGus(benchmark::State& state) {
  vpc::MachineConfig cfg;
  cfg.data_dir = std::string(SHOWS_BINARY_DIR) + "/data/modshow";
  cfg.settings["card"] = "gus";
  run_whole_show(state, cfg, &modshow::entry, nullptr);
}
BENCHMARK(BM_ModshowWholeShowGus)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
