// Device 4: an 8-bit DAC on an I/O port (usually a printer port's data register) or, with no
// port, the PC speaker driven by pulse width through timer channel 2. The system timer is
// reprogrammed to 1193182 / 54 = 22096 interrupts a second; each sends one byte of the mixer's
// ring out, and every 256 bytes the same handler mixes the next block and runs the player's
// ticks as their bytes are used up. The ring is played 3840 bytes behind the mixing.
#pragma once
#include <array>
#include <cstdint>

#include "modshow/player/cardops.h"
#include "modshow/player/mixer.h"
#include "vpc/pc.h"

namespace modshow {

constexpr std::uint16_t kDacDivisor = 54;  // timer counts per output byte
constexpr std::uint32_t kDacFirstRead = 0x1000;

// Timer channel 2 pulse width (counts 1..54 of the 54-count byte period) per output byte.
extern const std::array<std::uint8_t, 256> spktab;

struct dacdriver {
  Mixer mix;
  std::uint32_t dacport = 0;  // from the detection at cardstart; 0 = the speaker
  std::uint32_t dacread = kDacFirstRead;  // ring position of the byte last sent
  std::uint8_t dacguard = 0;              // 1 while the handler is mixing
  std::uint16_t dacacc = 0;               // counts toward the system timer's next tick
  vpc::FarPtr oldtimer{};
  bool started = false;
  Player* player = nullptr;  // the player whose ticks dactimer runs
};

void dacprep(dacdriver& d, Player& p);
void dactempo(dacdriver& d, Player& p);
void dacstart(dacdriver& d, Player& p);
void dacstop(dacdriver& d, Player& p);
// The timer interrupt handler while device 4 plays (ctx: the dacdriver).
void dactimer(void* ctx);

// Device 4's column of the operation table, except cardenv and cardprobe (the detection's).
CardOps dacops(dacdriver& d);

}  // namespace modshow
