// modtrace FILE [--ticks N]: plays a MOD file through the player without a device and prints a
// header line, then one tab-separated line per tick: song position, row, tick, speed, tempo,
// then the period and volume of every channel, then the sync steps made on that tick ("-" for
// none).
// It stops before the first row read at an earlier song position than the one before (the song
// wrapped, restarted or jumped back), or after N ticks (default 200000).
// A file with no signature is read as a module of 15 samples only where its headers are those
// of one (fifteen_sample_headers()); any other is not a MOD module.
// Exit status: 0; 2 for a bad command line, a file that cannot be read (a directory, a fifo, a
// device or a file over 64 MB is refused), one that is not a module or that the player cannot
// play, or a standard output that cannot be written (one line saying why).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "modshow/player/modlayout.h"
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

// The largest sample a module holds: 64 KiB, in words.
constexpr std::uint32_t kMaxSampleWords = 32768;

// A module of 15 samples has no signature: any file without one reads as such a module, and the
// player, which clamps what is out of range, would play it. It is taken for one here only where
// its headers are in range, as players check such a file: each sample's volume at most 64, its
// finetune's high nibble clear, its length at most 64 KiB, a loop (longer than one word) within
// the sample, its start counted in words or, as the first trackers wrote it, in bytes; a song
// length of 1 to 128, whose order entries name patterns that the file holds whole. The byte
// after the song length is not looked at: the first trackers kept a tempo there, any value.
// `file` is at least as long as the layout's headers.
bool fifteen_sample_headers(std::span<const std::uint8_t> file, const modshow::modlayout& lay) {
  for (std::uint32_t n = 0; n < lay.samplecount; ++n) {
    const std::uint8_t* h = file.data() + 20 + modshow::kSampleHeaderSize * n;
    const std::uint32_t words = modshow::be16(h + 22), start = modshow::be16(h + 26), loop = modshow::be16(h + 28);
    if (words > kMaxSampleWords || (h[24] & 0xF0) != 0 || h[25] > 64) return false;
    if (loop > 1 && start + loop > words && start / 2 + loop > words) return false;
  }
  const std::uint32_t song = file[lay.ordoffset - 2];
  if (song < 1 || song > modshow::kOrderCount) return false;
  std::uint32_t patterns = 0;
  for (std::uint32_t i = 0; i < song; ++i) {
    if (file[lay.ordoffset + i] >= modshow::kOrderCount) return false;
    patterns = std::max<std::uint32_t>(patterns, file[lay.ordoffset + i] + 1u);
  }
  const std::uint64_t pattern_bytes = lay.channels * 4ull * modshow::kRowsPerPattern;
  return lay.patoffset + patterns * pattern_bytes <= file.size();
}

}  // namespace

int main(int argc, char** argv) {
  const tools::CommandLine cl{
      "modtrace", "FILE [--ticks N]",
      "Plays the MOD module FILE through the player without a sound device and prints a header\n"
      "line, then one tab-separated line per tick: song position, row, tick, speed, tempo, each\n"
      "channel's period and volume, and the sync steps made on that tick (\"-\" for none). It\n"
      "stops when the song goes back to an earlier position, or after N ticks (default 200000).\n"
      "A file with no signature is taken for a module of 15 samples only where its headers are\n"
      "in range (volumes, finetunes, sample lengths and loops, song length, pattern numbers).\n"
      "Exit status: 0; 2 for a bad command line, a file that cannot be read, is not a module or\n"
      "cannot be played, or a standard output that cannot be written (one line on stderr says\n"
      "why).\n",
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

  const std::span<const std::uint8_t> whole(buf.data(), filelen);
  if (const modshow::modlayout lay = modshow::readlayout(whole);
      lay.samplecount == 15 && filelen >= lay.patoffset && !fifteen_sample_headers(whole, lay))
    return tools::not_playable("modtrace", file, "not a MOD module");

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
