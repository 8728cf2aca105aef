// What a platform call costs the host when it fires no event: a counted work charge and a port
// read of the VGA's DAC index register, on a machine in mode 13h with only its own chips running
// (timer, clock chip, retrace). Reports wall time per call (per_call).
#include <benchmark/benchmark.h>

#include <string_view>

#include "vpc/pc.h"

namespace {

void run(benchmark::State& state, void (*call)()) {
  vpc::MachineConfig cfg;
  vpc::Machine m(cfg);
  m.set_console([](int, std::string_view) {});
  vpc::Regs r;
  r.set_ax(0x0013);
  vpc::int86(0x10, r);
  std::uint64_t calls = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) call();
    calls += 1000;
  }
  // Seconds per call, shown by the benchmark library with its unit prefix (n for nanoseconds).
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WorkCharge(benchmark::State& state) {
  run(state, [] { vpc::work(vpc::Work::memory_byte, 1); });
}
BENCHMARK(BM_WorkCharge);

void BM_PortRead(benchmark::State& state) {
  run(state, [] { benchmark::DoNotOptimize(vpc::inp(0x3C8)); });
}
BENCHMARK(BM_PortRead);

}  // namespace

BENCHMARK_MAIN();
