// The Sound Blaster (device 2) and Sound Blaster Pro (device 3) drivers: the software mixer's
// output played from `dmaring` by DMA.
//
// Sound Blaster: mono at 22222 Hz, 65536-byte single-cycle DSP transfers restarted from the
// card's interrupt (`sbirq`) while the DMA controller cycles the 8 KB ring; the ring is refilled
// from the timer interrupt at 204.8 Hz (`sbtimer`), which watches the DMA count.
// Sound Blaster Pro: stereo at 43478 bytes a second with high-speed auto-initialise DMA in
// 256-byte blocks; each block's interrupt (`sbproirq`) refills one block.
#pragma once
#include <cstdint>

#include "modshow/player/cardops.h"
#include "modshow/player/mixer.h"
#include "vpc/pc.h"

namespace modshow {

constexpr std::uint16_t kSbTimerStep = 0x16C2;  // 1193182 / 5826 = 204.8 Hz

struct sbdriver {
  // From detection (copied from the player's card state by every operation).
  std::uint32_t sbport = 0;
  std::uint32_t sbirqnum = 0;
  std::uint32_t dmaport = 0x02;
  std::uint32_t dmapage = 0x83;
  std::uint8_t dmachan = 1;
  // Physical (linear) address of `dmaring`, and the mixer that fills it.
  std::uint32_t dmaaddr = 0;
  Mixer mixer;

  std::uint32_t sbvector = 0;
  vpc::FarPtr oldcard{};
  vpc::FarPtr oldtimer{};
  std::uint8_t sbguard = 0;
  std::uint16_t sbtimerstep = kSbTimerStep;
  std::uint16_t sbtimeracc = 0;
  std::uint8_t mask1 = 0, mask2 = 0;  // the interrupt controllers' saved masks
  Player* player = nullptr;           // the player whose ticks the handlers run
};

void sbprep(sbdriver& d, Player& p);
void sbproprep(sbdriver& d, Player& p);
void sbtempo(sbdriver& d, Player& p);
void sbprotempo(sbdriver& d, Player& p);
void sbstart(sbdriver& d, Player& p);
void sbprostart(sbdriver& d, Player& p);
void sbstop(sbdriver& d);
void sbprostop(sbdriver& d);

// Puts devices 2 and 3's operations into the table, except cardenv and cardprobe (the
// detection's); both devices work on `d`.
void plugsb(cardtable& ops, sbdriver& d);

}  // namespace modshow
