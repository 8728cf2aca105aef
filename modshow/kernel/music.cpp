// The kernel's side of the music's start and stop: the module is read whole through the file
// services into a recorded memory block, the output ring goes into conventional memory, and
// the player's effect 8 reaches `synccmd`.
#include <cstring>
#include <limits>

#include "modshow/kernel/services.h"
#include "modshow/kernel/start.h"
#include "modshow/kernel/sync.h"
#include "modshow/player/devices.h"
#include "modshow/player/startplay.h"
#include "vpc/pc.h"

namespace modshow {

namespace {

constexpr std::uint32_t kModSpareBytes = 128;

class KernelPlayHost : public PlayHost {
 public:
  std::span<std::uint8_t> loadmodule(std::uint32_t& addr, std::uint32_t& filelen) override {
    const std::uint32_t h = openfile("coplurd.mod");
    filelen = lenfile(h);
    // The block is the file and the spare bytes; a file so large that the sum does not fit in
    // 32 bits cannot be held in memory either.
    if (filelen > std::numeric_limits<std::uint32_t>::max() - kModSpareBytes)
      fatal("Error allocating memory !!!");
    addr = getmem_or_die(filelen + kModSpareBytes);
    loadfile(h, addr, filelen);
    closefile(h);
    return vpc::mem(addr, filelen + kModSpareBytes);
  }
  std::uint32_t convalloc() override {
    vpc::Regs r;
    r.set_ah(0x48);
    r.set_bx(kConvBlockSize / 16);
    r.ds = vpc::Memory::kDataSelector;
    vpc::int86(0x21, r);
    if (r.carry) fatal("Error allocating memory !!!");
    // Under the extender the block comes back as a selector: its base is the linear address.
    vpc::Regs b;
    b.set_ax(0x0006);
    b.set_bx(r.ax());
    vpc::int86(0x31, b);
    if (b.carry) fatal("Error allocating memory !!!");
    return static_cast<std::uint32_t>(b.cx()) << 16 | b.dx();
  }
  std::uint32_t getmem(std::uint32_t size) override { return getmem_or_die(size); }
};

Player* g_player = nullptr;
playbuffers g_buffers;
sounddevices g_devices;

void on_sync(void*, std::int8_t step) { synccmd(step); }

}  // namespace

Player& player() {
  static Player p;
  return p;
}

void startplay() {
  Player& p = player();
  p = Player{};
  p.synccmd = synchook{&on_sync, nullptr};
  g_devices = sounddevices{};
  plugdevices(p, g_devices);
  KernelPlayHost host;
  g_buffers = playbuffers{};
  if (!startplay(p, host, g_buffers)) fileerror(fileerr::load);
  g_player = &p;
}

void stopplay() {
  if (g_player) stopplay(*g_player);
  g_player = nullptr;
}

}  // namespace modshow
