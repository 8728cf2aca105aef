/*
 * Loads the module through the host and puts the ring and the volume table in the player's card
 * state before startmod.
 */
#include "modshow/player/startplay.h"

namespace modshow {

std::uint32_t placering(std::uint32_t base) {
  // A base ending in E100h moves up to the next 64 KB boundary, while E000h stays, since E000h +
  // 8192 ends exactly at 10000h.
  if ((base & 0xFFFF) > 0xE000) return (base & ~0xFFFFu) + 0x10000;
  return base;
}

bool startplay(Player& p, PlayHost& host, playbuffers& bufs) {
  std::uint32_t addr = 0;
  std::uint32_t filelen = 0;
  const std::span<std::uint8_t> buf = host.loadmodule(addr, filelen);
  bufs.dmaring = placering(host.convalloc());
  bufs.voltab = host.getmem(kVoltabSize);
  p.card.dmaring = bufs.dmaring;
  p.card.voltab = bufs.voltab;
  return p.startmod(buf, filelen, addr);
}

void stopplay(Player& p) { p.stopmod(); }

}  // namespace modshow
