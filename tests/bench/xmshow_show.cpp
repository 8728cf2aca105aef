// The whole xmshow show, headless, without frame capture: the sound kit rendering the music,
// the show script polling it through all 36 sections. Counter virtual_s_per_s: virtual seconds
// of show per wall second (target at least 50).
#include <string>

#include "xmshow/show/entry.h"
#include "tests/bench/whole_show.h"

namespace {

void BM_XmshowWholeShow(benchmark::State& state) {
  vpc::MachineConfig cfg;
  cfg.data_dir = std::string(SHOWS_BINARY_DIR) + "/data/xmshow";
  run_whole_show(state, cfg, &xmshow::main, &xmshow::reset_program_data);
}
BENCHMARK(BM_XmshowWholeShow)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
