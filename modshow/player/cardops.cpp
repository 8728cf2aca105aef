#include "modshow/player/cardops.h"

#include "modshow/player/player.h"

namespace modshow {

namespace {

// Only the sample data (and the spare bytes behind it) may be changed through a sample address:
// the headers, orders and patterns stay as loaded.
std::uint8_t* sampleptr(Player& p, std::uint32_t addr) {
  if (addr < p.sampleaddr) return nullptr;
  return p.modaddr(addr);
}

}  // namespace

void bufpoke(void*, Player& p, std::uint32_t addr, std::uint8_t b) {
  if (std::uint8_t* q = sampleptr(p, addr)) *q = b;
}

std::uint8_t bufpeek(void*, Player& p, std::uint32_t addr) {
  const std::uint8_t* q = sampleptr(p, addr);
  return q != nullptr ? *q : 0;
}

}  // namespace modshow
