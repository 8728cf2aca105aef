// A loop that does nothing but poll the sound kit's play record (an empty section of the show:
// sound_get_play_info until the music reaches a position), with the frame timer running and
// the audio bus pulled every 10 ms of virtual time as the headless host does. The music is a
// light 4-channel module, so the poll path and the kit's interrupts show rather than the XM
// engine. Reports virtual seconds per wall second (virtual_s_per_s); the budget is at least
// 2000. The machine's set-up and the module's loading are not timed: only the loop is.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/xm_writer.h"
#include "vpc/pc.h"
#include "vpc/soundkit/kit.h"
#include "vpc/soundkit/soundkit.h"

namespace {

namespace fs = std::filesystem;

// 4 channels at speed 6, 125 BPM: a short note on one channel every 8 rows, 64 positions of
// 64 rows (about 8 minutes).
std::vector<std::uint8_t> light_module() {
  xm::Module m;
  m.name = "poll bench";
  m.channels = 4;
  xm::Instrument ins;
  ins.name = "blip";
  for (int s = 0; s < 2000; ++s)
    ins.sample.push_back(static_cast<std::int16_t>(6000 * std::sin(s * 2 * M_PI / 50.0) * (1.0 - s / 2000.0)));
  m.instruments.push_back(ins);
  xm::Pattern pat(64, 4);
  for (int r = 0; r < 64; r += 8) {
    xm::Cell& cell = pat.at(r, (r / 8) % 4);
    cell.note = xm::note(r % 12, 4);
    cell.instrument = 1;
  }
  m.patterns.push_back(pat);
  for (int o = 0; o < 64; ++o) m.orders.push_back(0);
  return xm::serialise(m);
}

std::uint32_t g_ticks = 0;
void on_frame() { ++g_ticks; }

void BM_SoundKitPoll(benchmark::State& state) {
  const bool sound = state.range(0) != 0;
  const fs::path dir = fs::temp_directory_path() / ("bench_soundkit_poll_" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    const std::vector<std::uint8_t> bytes = light_module();
    std::ofstream f(dir / "quendral.xm", std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const std::uint32_t end_position = 40;  // about 5 minutes
  double virtual_seconds = 0;
  for (auto _ : state) {
    vpc::MachineConfig cfg;
    cfg.data_dir = dir.string();
    cfg.settings["setup"] = "auto";
    vpc::Machine m(cfg);
    m.set_console([](int, std::string_view) {});
    vpc::Regs r;
    r.set_ax(0x0013);
    vpc::int86(0x10, r);
    vpc::sound_set_defaults();
    vpc::sound_setup_screen();
    vpc::soundkit::Kit::of(m).config.sound = sound;
    vpc::sound_init();
    vpc::SoundModule module = 0;
    if (vpc::sound_load_module("quendral.xm", 1, nullptr, &module) != 0) {
      state.SkipWithError("the module did not load");
      break;
    }
    std::uint32_t period = 0;
    vpc::sound_measure_refresh(&period);
    vpc::sound_play_module(module, 0);
    vpc::sound_start_frame_timer(period, &on_frame, nullptr, nullptr);
    // The audio bus is pulled every 10 ms, as the headless host does.
    std::vector<std::int16_t> audio;
    struct Pull {
      vpc::Machine* m;
      std::vector<std::int16_t>* audio;
      vpc::Periodic slice;
      static void fire(void* ctx) {
        auto& p = *static_cast<Pull*>(ctx);
        p.slice.rearm(p.m->sched);
        p.audio->clear();
        p.m->audio.pull_until(p.m->now(), *p.audio);
      }
    } pull{&m, &audio, {}};
    pull.slice.start(m.sched, m.now() + 10 * vpc::kNsPerMs, 10 * vpc::kNsPerMs, 1, &Pull::fire, &pull);
    const vpc::ns_t start = m.now();
    const auto wall_start = std::chrono::steady_clock::now();
    vpc::PlayInfo* info = nullptr;
    do {
      vpc::sound_get_play_info(vpc::play_handle, &info);
    } while (info->position < end_position);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count());
    virtual_seconds += static_cast<double>(m.now() - start) / vpc::kNsPerSecond;
    pull.slice.stop(m.sched);
    vpc::sound_close();
  }
  fs::remove_all(dir);
  state.counters["virtual_s_per_s"] = benchmark::Counter(virtual_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundKitPoll)->Arg(1)->Arg(0)->ArgName("sound")->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
