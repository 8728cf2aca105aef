// libFuzzer target: any bytes as a module file. The loader either refuses them or the player
// plays them for a while; every channel then must hold values the devices can use safely.
// Built by tools/fuzz_mod_loader.sh (not part of the test executables).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "modshow/player/player.h"

namespace {

constexpr std::uint32_t kModptr = 0x10000;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void update(void*, modshow::Player& p) {
  const std::uint32_t end = kModptr + static_cast<std::uint32_t>(p.modbuf.size());
  for (std::uint32_t k = 0; k < p.ps.channels; ++k) {
    modshow::chanrec& c = p.chan[k];
    check(c.outperiod == 0 || (c.outperiod >= 108 && c.outperiod <= 907));
    check(c.volume <= 64 && c.finetune <= 15);
    if (c.sampstart != 0) {  // 0: the channel never took a sample
      check(c.sampstart >= kModptr && c.sampstart + 2u * c.samplen <= end);
      check(c.loopstart >= kModptr && c.loopstart + 2u * c.looplen <= end);
    }
    c.trigger = 0;
  }
  check(p.ps.rowpos < p.ps.patsize && p.ps.songpos < p.songlength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<std::uint8_t> buf(data, data + size);
  buf.resize(size + modshow::kModSpare, 0);
  modshow::Player p;
  modshow::CardOps& dev = p.cardops[modshow::kDac];
  dev.cardenv = [](void*, modshow::Player&) { return true; };
  dev.cardupdate = update;
  dev.cardpeek = modshow::bufpeek;
  dev.cardpoke = modshow::bufpoke;
  p.synccmd = {[](void*, std::int8_t) {}, nullptr};
  if (p.initmod(buf, static_cast<std::uint32_t>(size), kModptr) != modshow::kModOk) return 0;
  for (int t = 0; t < 3000; ++t) p.playtick();
  return 0;
}
