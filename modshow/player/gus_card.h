// The Gravis UltraSound driver (device 1): the module's samples live in card memory and one card
// voice per module channel plays them; the player's tick comes from the system timer at the
// module's tempo rate. The card's registers are saved at the start and written back at the end.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "modshow/player/cardops.h"
#include "vpc/pc.h"

namespace modshow {

constexpr std::uint32_t kGusMinVoices = 14;
constexpr std::uint32_t kGusSaveBytes = 902;  // 5 global bytes, 1 free, 32 x 14 voice words

// Rate constants by active voice count 14..32: the output rate x 10000 / 1024, truncated to a
// multiple of 10000.
extern const std::array<std::uint32_t, 19> gusratetab;
// Current-volume values for the module volumes 0..64: 1000h per doubling, linear in between.
extern const std::array<std::uint16_t, 65> gusvoltab;

// The frequency-control value for period p (108..907) at `voices` active voices.
std::uint16_t gusfc(std::uint32_t period, std::uint32_t voices);
// The timer divisor for `tempo` and whether it was halved (every second interrupt ticks).
std::uint32_t gusdivisorof(std::uint32_t tempo, bool* halved);

struct gusdriver {
  // Base port G, from detection (copied from the player's card state by every operation).
  std::uint32_t gusport = 0;
  // Linear address of the register save area (the start of `dmaring`, which this device does
  // not play from); 0 keeps the saved registers in `ownsave`.
  std::uint32_t savearea = 0;
  std::array<std::uint8_t, kGusSaveBytes> ownsave{};

  std::uint32_t gusvoices = kGusMinVoices;
  std::uint32_t gusnext = 0;
  std::uint32_t gusmem = 0;  // bytes of card memory found by the probe at preparation
  std::uint16_t gusdivisor = 0;
  std::uint8_t gushalf = 0;
  std::uint8_t gustoggle = 0;
  std::uint16_t gusacc = 0;
  vpc::FarPtr oldtimer{};
  Player* player = nullptr;  // the player whose ticks gustimer runs

  std::span<std::uint8_t> save();
};

void gusinit(gusdriver& d);
void gusprep(gusdriver& d, Player& p);
void gusclose(gusdriver& d);
void gusupload(gusdriver& d, std::uint32_t addr, std::uint32_t len, std::uint32_t& entry,
               Player& p);
void gusupdate(gusdriver& d, Player& p);
void guspoke(gusdriver& d, std::uint32_t addr, std::uint8_t b);
std::uint8_t guspeek(gusdriver& d, std::uint32_t addr);
void gusmute(gusdriver& d);
// The card's memory in bytes: 256 KB banks from address 0 up to the first one not fitted.
std::uint32_t gusmemsize(gusdriver& d);
void gustempo(gusdriver& d, Player& p);
void gusstart(gusdriver& d, Player& p);
void gusstop(gusdriver& d);

// Puts device 1's operations into the table, except cardenv and cardprobe (the detection's).
void pluggus(cardtable& ops, gusdriver& d);

}  // namespace modshow
