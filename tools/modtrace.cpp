// modtrace FILE [--ticks N]: plays a MOD file through the player without a device and prints
// one tab-separated line per tick: song position, row, tick, speed, tempo, then the period and
// volume of every channel, then the sync steps made on that tick ("-" for none).
// It stops before the first row read at an earlier song position than the one before (the song
// wrapped, restarted or jumped back), or after N ticks (default 200000).
// Exit status: 0 done, 2 bad arguments or a file that cannot be read or played (a directory, a
// fifo, a device or a file over 64 MB is refused).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "modshow/player/player.h"
#include "tools/module_file.h"

namespace {

struct SyncLog {
  std::string steps;
  static void hook(void* ctx, std::int8_t step) {
    auto* log = static_cast<SyncLog*>(ctx);
    if (!log->steps.empty()) log->steps += ',';
    log->steps += (step >= 0 ? "+" : "") + std::to_string(step);
  }
};

int usage() {
  std::fprintf(stderr, "usage: modtrace FILE [--ticks N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) return usage();
  long maxticks = 200000;
  if (argc == 4) {
    if (std::string(argv[2]) != "--ticks") return usage();
    char* end = nullptr;
    maxticks = std::strtol(argv[3], &end, 10);
    if (end == argv[3] || *end != 0 || maxticks < 0) return usage();
  }
  auto file = tools::read_module_file("modtrace", argv[1]);
  if (!file) return 2;
  std::vector<std::uint8_t> buf = std::move(*file);
  const auto filelen = static_cast<std::uint32_t>(buf.size());
  buf.resize(buf.size() + modshow::kModSpare, 0);

  modshow::Player p;
  SyncLog log;
  p.synccmd = {SyncLog::hook, &log};
  if (const modshow::modfault f = p.initmod(buf, filelen, 0); f != modshow::kModOk) {
    std::fprintf(stderr, "modtrace: %s: not a playable module: %s\n", argv[1],
                 modshow::modfaultname(f));
    return 2;
  }
  std::printf("#pos\trow\ttick\tspeed\ttempo");
  for (std::uint32_t k = 0; k < p.ps.channels; ++k) std::printf("\tper%u\tvol%u", k, k);
  std::printf("\tsync\n");
  std::uint8_t lastpos = 0;
  for (long t = 0; t < maxticks; ++t) {
    log.steps.clear();
    p.playtick();
    if (p.playpos < lastpos) break;  // the song went back: wrapped, restarted or looped
    lastpos = p.playpos;
    std::printf("%u\t%u\t%u\t%u\t%u", p.playpos, p.playrow, p.ps.tick, p.ps.speed, p.ps.tempo);
    for (std::uint32_t k = 0; k < p.ps.channels; ++k) {
      std::printf("\t%u\t%u", p.chan[k].outperiod, p.chan[k].volume);
    }
    std::printf("\t%s\n", log.steps.empty() ? "-" : log.steps.c_str());
  }
  return 0;
}
