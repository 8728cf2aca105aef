// The software mixer filling 10 minutes of 4-channel output at the DAC's 22096 bytes a second,
// 256-byte blocks at a time with a voice update at every 441-byte tick, as the DAC handler
// drives it. Four looped samples at different pitches and volumes. Target: at least 300 times
// faster than real time (the counter "x_realtime").
#include <benchmark/benchmark.h>

#include <vector>

#include "modshow/player/mixer.h"
#include "modshow/player/player.h"

namespace {

using namespace modshow;

constexpr std::uint32_t kBase = 0x200000;
constexpr double kOutputRate = 1193182.0 / 54;
constexpr std::uint64_t kTenMinutes = static_cast<std::uint64_t>(600 * kOutputRate);

void BM_MixTenMinutes(benchmark::State& state) {
  std::vector<std::uint8_t> buf(0x20000);
  for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
  std::vector<std::uint8_t> ring(kRingBytes), voltab(kVoltabBytes);
  Player p;
  p.modbuf = buf;
  p.ps.modptr = kBase;
  p.ps.channels = 4;
  Mixer mix;
  mix.attach(ring, voltab);
  mix.mktables(p, 4);
  const std::uint16_t periods[4] = {428, 214, 907, 113};
  for (auto _ : state) {
    mix.start(0, false);
    std::uint64_t done = 0, ticks = 0;
    while (done < kTenMinutes) {
      if (mix.tickleft == 0) {
        // A new tick: a new note on one channel every sixth tick, volumes changing.
        for (std::uint32_t k = 0; k < 4; ++k) {
          chanrec& c = p.chan[k];
          if (ticks % 6 == k) {
            c.sampstart = kBase + 0x4000 * k;
            c.samplen = 0x1800;
            c.loopstart = c.sampstart + 0x1000;
            c.looplen = 0x800;
            c.trigger = 1;
          }
          c.outperiod = periods[k];
          c.volume = static_cast<std::uint8_t>((ticks * 3 + k * 16) % 65);
        }
        mix.setvoices(p);
        ++ticks;
      }
      const std::uint32_t before = mix.ringwrite;
      mix.fillblock(p);
      done += (mix.ringwrite + kRingBytes - before) % kRingBytes;
    }
    benchmark::DoNotOptimize(ring.data());
    benchmark::ClobberMemory();
  }
  state.counters["x_realtime"] =
      benchmark::Counter(600.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixTenMinutes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
