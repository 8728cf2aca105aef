// The whole modshow show on the Gravis UltraSound, headless, without frame capture: the init
// pass, the music on the emulated card, every part the script selects, to the end part.
// Counter virtual_s_per_s: virtual seconds of show per second (target at least 100).
#include <benchmark/benchmark.h>

#include "modshow/kernel/start.h"
#include "vpc/core/machine.h"
#include "vpc/host/headless.h"

namespace {

void BM_ModshowWholeShowGus(benchmark::State& state) {
  std::int64_t ns = 0;
  int status = 0;
  for (auto _ : state) {
    vpc::MachineConfig cfg;
    cfg.data_dir = std::string(SHOWS_BINARY_DIR) + "/data/modshow";
    cfg.settings["headless"] = "1";
    cfg.settings["card"] = "gus";
    vpc::host::HostOptions opts;
    opts.headless = true;
    vpc::host::HeadlessHost host(opts);
    vpc::Machine m(cfg);
    host.start(m);
    try {
      status = modshow::entry();
    } catch (const vpc::Terminate& t) {
      status = t.status;
    }
    host.finish(m, status);
    ns += m.now();
  }
  if (status != 0) state.SkipWithError("the show did not end with status 0");
  state.counters["virtual_s_per_s"] = benchmark::Counter(static_cast<double>(ns) / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModshowWholeShowGus)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
