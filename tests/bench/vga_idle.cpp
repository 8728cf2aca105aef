// A headless machine in mode 13h that does nothing but wait for retrace starts with the usual
// poll loop on 3DAh, with a frame sink that wants no frames: virtual seconds per wall second
// (counter virtual_s_per_s; target 2000 on one core).
#include <benchmark/benchmark.h>

#include "vpc/pc.h"

namespace {

class NoFrames : public vpc::FrameSink {
 public:
  bool wants(std::uint64_t) override { return false; }
  void frame(const vpc::Frame&) override {}
};

void BM_VgaIdle(benchmark::State& state) {
  vpc::Machine machine;
  NoFrames sink;
  machine.vga.set_frame_sink(&sink);
  vpc::Regs r;
  r.set_ax(0x13);
  vpc::int86(0x10, r);
  constexpr int kFrames = 700;  // about 10 virtual seconds per iteration
  std::int64_t ns = 0;
  for (auto _ : state) {
    const vpc::ns_t t0 = vpc::now();
    for (int i = 0; i < kFrames; ++i) {
      while (vpc::inp(0x3DA) & 8) {}
      while (!(vpc::inp(0x3DA) & 8)) {}
    }
    ns += vpc::now() - t0;
  }
  machine.vga.set_frame_sink(nullptr);
  state.counters["virtual_s_per_s"] =
      benchmark::Counter(static_cast<double>(ns) / 1e9, benchmark::Counter::kIsRate);
  state.counters["retraces"] = static_cast<double>(machine.vga.retrace_count());
}
BENCHMARK(BM_VgaIdle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
