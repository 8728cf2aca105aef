// Headless playback of a 5-minute, 14-channel XM through the sound kit, with the audio bus
// pulled every 10 ms of virtual time as the headless host does. Reports virtual seconds played
// per wall second (counter virtual_s_per_s); the budget is at least 150.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/xm_writer.h"
#include "vpc/machine/machine.h"
#include "vpc/soundkit/soundkit.h"

namespace {

namespace fs = std::filesystem;

// 14 channels, every one sounding all the time: a new note every 4 rows on looped samples.
// 125 BPM at speed 6: 120 ms rows, 2500 rows = 5 minutes.
std::vector<std::uint8_t> five_minute_module() {
  xm::Module m;
  m.name = "bench";
  m.channels = 14;
  for (int i = 0; i < 3; ++i) {
    xm::Instrument ins;
    ins.name = "wave" + std::to_string(i);
    for (int s = 0; s < 3000; ++s) {
      const double x = s * 2 * M_PI / (60.0 + 17 * i);
      ins.sample.push_back(static_cast<std::int16_t>(7000 * std::sin(x) + 2000 * std::sin(5 * x + i)));
    }
    ins.loop_start = 0;
    ins.loop_length = 3000;
    m.instruments.push_back(ins);
  }
  for (int p = 0; p < 4; ++p) {
    xm::Pattern pat(64, 14);
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < 14; ++c) {
        if ((r + c) % 4) continue;
        xm::Cell& cell = pat.at(r, c);
        cell.note = xm::note((r * 7 + c * 5 + p * 3) % 12, 3 + c % 3);
        cell.instrument = static_cast<std::uint8_t>(1 + (c + p) % 3);
        cell.volume = xm::set_volume(20 + (r % 5) * 8);
        if (r % 16 == 0 && c == 0) {
          cell.effect = xm::effect_sync;
          cell.param = static_cast<std::uint8_t>(r);
        }
      }
    m.patterns.push_back(pat);
  }
  for (int o = 0; o < 2500 / 64 + 1; ++o) m.orders.push_back(static_cast<std::uint8_t>(o % 4));
  return xm::serialise(m);
}

void sync_routine(std::uint32_t, std::uint32_t, std::uint32_t) {}

void BM_SoundKitFiveMinutes(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("bench_soundkit_" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    const std::vector<std::uint8_t> bytes = five_minute_module();
    std::ofstream f(dir / "quendral.xm", std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const vpc::ns_t length = 300 * vpc::kNsPerSecond;
  double virtual_seconds = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    vpc::MachineConfig cfg;
    cfg.data_dir = dir.string();
    cfg.settings["setup"] = "auto";  // never wait for keys, even when run from a terminal
    vpc::Machine m(cfg);
    m.set_console([](int, std::string_view) {});
    vpc::sound_set_defaults();
    vpc::sound_setup_screen();
    vpc::sound_init();
    vpc::SoundModule module = 0;
    if (vpc::sound_load_module("quendral.xm", 1, nullptr, &module) != 0) {
      state.SkipWithError("the module did not load");
      break;
    }
    vpc::sound_play_module(module, 0);
    vpc::sound_set_sync_callback(vpc::play_handle, &sync_routine);
    std::vector<std::int16_t> audio;
    audio.reserve(static_cast<std::size_t>(2 * 48000 * 301));
    const vpc::ns_t start = m.now();
    while (m.now() - start < length) {
      m.spend(10 * vpc::kNsPerMs);
      m.audio.pull_until(m.now(), audio);
    }
    frames = audio.size() / 2;
    virtual_seconds += static_cast<double>(m.now() - start) / vpc::kNsPerSecond;
    vpc::sound_close();
  }
  fs::remove_all(dir);
  state.counters["virtual_s_per_s"] = benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_SoundKitFiveMinutes)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
