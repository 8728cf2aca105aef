// The whole xmshow show, headless, without frame capture: the sound kit rendering the music,
// the show script polling it through all 36 sections. Counter virtual_s_per_s: virtual seconds
// of show per wall second (target at least 50).
#include <benchmark/benchmark.h>

#include "vpc/core/machine.h"
#include "vpc/host/headless.h"
#include "xmshow/show/entry.h"

namespace {

void BM_XmshowWholeShow(benchmark::State& state) {
  std::int64_t ns = 0;
  int status = 0;
  for (auto _ : state) {
    vpc::MachineConfig cfg;
    cfg.data_dir = std::string(SHOWS_BINARY_DIR) + "/data/xmshow";
    cfg.settings["headless"] = "1";
    vpc::host::HostOptions opts;
    opts.headless = true;
    vpc::host::HeadlessHost host(opts);
    vpc::Machine m(cfg);
    xmshow::reset_program_data();
    host.start(m);
    try {
      status = xmshow::main();
    } catch (const vpc::Terminate& t) {
      status = t.status;
    }
    host.finish(m, status);
    ns += m.now();
  }
  if (status != 0) state.SkipWithError("the show did not end with status 0");
  state.counters["virtual_s_per_s"] = benchmark::Counter(static_cast<double>(ns) / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XmshowWholeShow)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
