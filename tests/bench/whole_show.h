// One whole headless show per benchmark iteration, without frame capture, on a machine made from
// `cfg` (headless set here): `prepare` runs after the machine exists, `entry` is the program.
// Counter virtual_s_per_s: virtual seconds of show per wall second.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>

#include "vpc/host/headless.h"
#include "vpc/machine/machine.h"

inline void run_whole_show(benchmark::State& state, vpc::MachineConfig cfg, int (*entry)(),
                           void (*prepare)() = nullptr) {
  std::int64_t ns = 0;
  int status = 0;
  cfg.settings["headless"] = "1";
  for (auto _ : state) {
    vpc::host::HostOptions opts;
    opts.headless = true;
    vpc::host::HeadlessHost host(opts);
    vpc::Machine m(cfg);
    if (prepare) prepare();
    status = host.run(m, entry).status;
    ns += m.now();
  }
  if (status != 0) state.SkipWithError("the show did not end with status 0");
  state.counters["virtual_s_per_s"] =
      benchmark::Counter(static_cast<double>(ns) / 1e9, benchmark::Counter::kIsRate);
}
