// One frame's work of each lattice-gas and voxel part on the virtual PC, without the waits for
// the retrace: the automaton steps and the unchained picture of the hex and hexfire parts, the
// renderer and the copy of the voxel part, and the fill, filter and copy of the fire and smoke
// parts. The counter "frames_per_s" says how many of the part's 70 Hz frames one wall second
// computes; a whole show at 100 times real time leaves a part well under 10 ms of wall time for
// each second it shows, i.e. thousands of frames a second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "modshow/effects/hex.h"
#include "modshow/effects/hexfire.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/shared.h"
#include "modshow/effects/voxel.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "tests/modshow/effects/effect_machine.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"

namespace {

using namespace modshow;

// A machine in the unchained mode (or mode 13h) with a work buffer holding a busy gas.
struct Setup {
  vpc::Machine m;
  explicit Setup(bool unchained) {
    reset_hex();
    reset_hexfire();
    reset_voxel();
    scrbuffptrp = getmem_or_die(kScrbuffBytes) + kScrbuffBelow;
    vpc::Regs r;
    r.set_ax(0x13);
    vpc::int86(0x10, r);
    if (unchained) lattice::unchain();
    auto g = vpc::mem(scrbuffptrp, kFireGridBytes);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < g.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      g[i] = static_cast<std::uint8_t>(seed >> 24);
    }
  }
};

void report(benchmark::State& state) {
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_HexFrame(benchmark::State& state) {
  Setup s(true);
  for (auto _ : state) {
    hexshow();
    hexcollide();
    hexmove();
  }
  report(state);
}
BENCHMARK(BM_HexFrame);

void BM_HexfireFrame(benchmark::State& state) {
  Setup s(true);
  makeheattab();
  for (auto _ : state) {
    fireshow();
    firecollide();
    firemove();
  }
  report(state);
}
BENCHMARK(BM_HexfireFrame);

void BM_HexfireSteps(benchmark::State& state) {
  Setup s(true);
  makeheattab();
  for (auto _ : state) {
    firecollide();
    firemove();
  }
  report(state);
}
BENCHMARK(BM_HexfireSteps);

// The voxel world as the init pass builds it, with a light table standing in for the file.
void world() {
  testing::voxel_blocks();
  makelandscape();
  auto t = vpc::mem(lighttabptr, kLightvoxBytes);
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(1 + i % 255);
}

void BM_VoxelFrame(benchmark::State& state) {
  Setup s(false);
  world();
  sd_regs[1] = 1;
  sd_regs[2] = 2;
  sd_regs[3] = 1;
  for (auto _ : state) {
    voxelblit();
    voxel();
    camerastep();
  }
  report(state);
}
BENCHMARK(BM_VoxelFrame);

void BM_VoxelfireFrame(benchmark::State& state) {
  Setup s(false);
  world();
  sd_regs[1] = 1;
  sd_regs[2] = 2;
  for (auto _ : state) {
    filldown();
    burnpass(320, 63680, -319);
    vpc::vga_write_block(0, vpc::mem(scrbuffptrp, kFrameBytes).data(), kFrameBytes);
    voxel();
    camerastep();
  }
  report(state);
}
BENCHMARK(BM_VoxelfireFrame);

}  // namespace

BENCHMARK_MAIN();
