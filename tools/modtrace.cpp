// modtrace FILE [--ticks N]: plays a MOD file through the player without a device and prints a
// header line, then one tab-separated line per tick: song position, row, tick, speed, tempo,
// then the period and volume of every channel, then the sync steps made on that tick ("-" for
// none).
// It stops before the first row read at an earlier song position than the one before (the song
// wrapped, restarted or jumped back), or after N ticks (default 200000).
// Exit status: 0; 2 for a bad command line, a file that cannot be read (a directory, a fifo, a
// device or a file over 64 MB is refused), one the player cannot play, or a standard output that
// cannot be written (one line saying why).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "modshow/player/player.h"
#include "tools/module_file.h"
#include "tools/trace_output.h"

namespace {

struct SyncLog {
  std::string steps;
  static void hook(void* ctx, std::int8_t step) {
    auto* log = static_cast<SyncLog*>(ctx);
    if (!log->steps.empty()) log->steps += ',';
    log->steps += (step >= 0 ? "+" : "") + std::to_string(step);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const tools::CommandLine cl{
      "modtrace", "FILE [--ticks N]",
      "Plays the MOD module FILE through the player without a sound device and prints a header\n"
      "line, then one tab-separated line per tick: song position, row, tick, speed, tempo, each\n"
      "channel's period and volume, and the sync steps made on that tick (\"-\" for none). It\n"
      "stops when the song goes back to an earlier position, or after N ticks (default 200000).\n"
      "Exit status: 0; 2 for a bad command line, a file that cannot be read or played, or a\n"
      "standard output that cannot be written (one line on stderr says why).\n",
      {"--ticks"}};
  std::string file;
  std::map<std::string, std::string, std::less<>> values;
  if (const int status = tools::parse_command_line(cl, argc, argv, file, values); status >= 0) return status;
  long maxticks = 200000;
  if (const auto it = values.find("--ticks"); it != values.end()) {
    const char* text = it->second.c_str();
    char* end = nullptr;
    errno = 0;
    maxticks = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || maxticks < 0 || errno == ERANGE) {
      std::fprintf(stderr, "modtrace: --ticks wants a whole number of ticks, not '%s'\n",
                   tools::as_field(text).c_str());
      return tools::kBadInput;
    }
  }
  auto bytes = tools::read_module_file("modtrace", file.c_str());
  if (!bytes) return tools::kBadInput;
  std::vector<std::uint8_t> buf = std::move(*bytes);
  const auto filelen = static_cast<std::uint32_t>(buf.size());
  buf.resize(buf.size() + modshow::kModSpare, 0);

  modshow::Player p;
  SyncLog log;
  p.synccmd = {SyncLog::hook, &log};
  if (const modshow::modfault f = p.initmod(buf, filelen, 0); f != modshow::kModOk)
    return tools::not_playable("modtrace", file, modshow::modfaultname(f));
  tools::TraceOutput out("modtrace");
  std::string line = "#pos\trow\ttick\tspeed\ttempo";
  for (std::uint32_t k = 0; k < p.ps.channels; ++k) line += "\tper" + std::to_string(k) + "\tvol" + std::to_string(k);
  out.put(line + "\tsync\n");
  std::uint8_t lastpos = 0;
  for (long t = 0; t < maxticks && !out.failed(); ++t) {
    log.steps.clear();
    p.playtick();
    if (p.playpos < lastpos) break;  // the song went back: wrapped, restarted or looped
    lastpos = p.playpos;
    line.clear();
    for (const unsigned v : {unsigned{p.playpos}, unsigned{p.playrow}, unsigned{p.ps.tick}, unsigned{p.ps.speed},
                             unsigned{p.ps.tempo}})
      line += std::to_string(v) + '\t';
    for (std::uint32_t k = 0; k < p.ps.channels; ++k)
      line += std::to_string(p.chan[k].outperiod) + '\t' + std::to_string(p.chan[k].volume) + '\t';
    out.put(line + (log.steps.empty() ? "-" : log.steps) + '\n');
  }
  return out.finish(0);
}
