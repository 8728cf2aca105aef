// libFuzzer target: any bytes as a module file. The loader either refuses them or the player
// plays them for a while; every channel then must hold values the devices can use safely, and
// the software mixer, driven from the channels in mono and in stereo, reads only the module
// buffer or its silence run (the sanitizers catch any other read).
// Built by tools/fuzz_mod_loader.sh (not part of the test executables).
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "modshow/player/mixer.h"
#include "modshow/player/player.h"

namespace {

constexpr std::uint32_t kModptr = 0x10000;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Output {
  std::vector<std::uint8_t> ring = std::vector<std::uint8_t>(modshow::kRingBytes);
  std::vector<std::uint8_t> voltab = std::vector<std::uint8_t>(modshow::kVoltabBytes);
  modshow::Mixer mono, stereo;
};
Output* out = nullptr;

void update(void*, modshow::Player& p) {
  const std::uint32_t end = kModptr + static_cast<std::uint32_t>(p.modbuf.size());
  for (std::uint32_t k = 0; k < p.ps.channels; ++k) {
    modshow::chanrec& c = p.chan[k];
    check(c.volume <= 64 && c.finetune <= 15);
    if (c.sampstart != 0) {  // 0: the channel never took a sample
      check(c.sampstart >= kModptr && c.sampstart + 2u * c.samplen <= end);
      check(c.loopstart >= kModptr && c.loopstart + 2u * c.looplen <= end);
    }
  }
  // Both mixers take this tick's voices, then mix it into the ring block by block.
  for (modshow::Mixer* m : {&out->mono, &out->stereo}) {
    std::array<std::uint8_t, modshow::kMaxChannels> trig{};
    for (std::uint32_t k = 0; k < p.ps.channels; ++k) trig[k] = p.chan[k].trigger;
    m->setvoices(p);
    for (std::uint32_t k = 0; k < p.ps.channels; ++k) p.chan[k].trigger = trig[k];
    while (m->tickleft != 0) m->fillblock(p);
  }
  for (std::uint32_t k = 0; k < p.ps.channels; ++k) p.chan[k].trigger = 0;
  check(p.ps.rowpos < p.ps.patsize && p.ps.songpos <= 127);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<std::uint8_t> buf(data, data + size);
  buf.resize(size + modshow::kModSpare, 0);
  Output o;
  out = &o;
  o.mono.attach(o.ring, o.voltab);
  o.stereo.attach(o.ring, o.voltab);
  modshow::Player p;
  modshow::CardOps& dev = p.cardops[modshow::kDac];
  dev.cardenv = [](void*, modshow::Player&) { return true; };
  dev.cardupdate = update;
  dev.cardpeek = modshow::bufpeek;
  dev.cardpoke = modshow::bufpoke;
  p.synccmd = {[](void*, std::int8_t) {}, nullptr};
  if (p.initmod(buf, static_cast<std::uint32_t>(size), kModptr) != modshow::kModOk) return 0;
  o.mono.mktables(p, p.ps.channels);
  o.mono.start(0, false);
  o.stereo.start(0, true);
  // Short ticks keep the runs fast; the positions still wrap through every run length.
  o.mono.ticklen = 24;
  o.stereo.ticklen = 48;
  for (int t = 0; t < 3000; ++t) p.playtick();
  return 0;
}
