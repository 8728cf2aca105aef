// The Gravis UltraSound's tick: the system timer reprogrammed to the module's tempo rate, its
// handler running `playtick` and passing the interrupt on at the system's usual rate.
#include <algorithm>

#include "modshow/player/gus_card.h"
#include "modshow/player/player.h"
#include "modshow/player/sb_io.h"
#include "vpc/pc.h"

namespace modshow {

namespace {

constexpr std::uint8_t kTimerVector = 0x08;

// Runs on each timer interrupt, with interrupts enabled again during playtick. When the divisor
// was halved the interrupts come twice as fast, so only every second one ticks. The divisor is
// summed in 16 bits: each overflow marks 65536 input clocks, the system's usual period, and the
// old handler is called then; otherwise the end of interrupt is sent to the interrupt controller
// here.
void gustimer(void* ctx) {
  auto& d = *static_cast<gusdriver*>(ctx);
  vpc::sti();
  if (d.gushalf == 0) {
    d.player->playtick();
  } else {
    d.gustoggle ^= 1;
    if (d.gustoggle == 0) d.player->playtick();
  }
  const std::uint32_t acc = static_cast<std::uint32_t>(d.gusacc) + d.gusdivisor;
  d.gusacc = static_cast<std::uint16_t>(acc);
  if (acc > 0xFFFF) {
    vpc::call_far(d.oldtimer);  // its EOI, and the system's own timer duties
  } else {
    vpc::outp(0x20, 0x20);
  }
}

}  // namespace

// A tempo of 125 gives 71590860 / 3000 = 23863. A tempo of 32 gives 93217, too big for 16 bits, so
// it is halved to 46608. A tempo of 0 counts as 1.
std::uint32_t gusdivisorof(std::uint32_t tempo, bool* halved) {
  std::uint32_t divisor = 71590860u / (24u * std::max<std::uint32_t>(tempo, 1));
  *halved = divisor > 0xFFFF;
  if (*halved) divisor /= 2;
  return divisor;
}

void gustempo(gusdriver& d, Player& p) {
  vpc::cli();
  // Timer channel 0, low byte then high byte, square wave; interrupts stay off until both divisor
  // bytes and the handler's state are written.
  vpc::outp(0x43, 0x36);
  bool halved = false;
  const std::uint32_t divisor = gusdivisorof(p.ps.tempo, &halved);
  d.gushalf = halved ? 1 : 0;
  if (halved) d.gustoggle = 0;
  d.gusdivisor = static_cast<std::uint16_t>(divisor);
  vpc::outp(0x40, static_cast<std::uint8_t>(divisor));
  vpc::outp(0x40, static_cast<std::uint8_t>(divisor >> 8));
  vpc::sti();
}

void gusstart(gusdriver& d, Player& p) {
  d.player = &p;
  d.gusacc = 0;
  vpc::cli();
  // The old vector is kept before the new handler goes in, so the handler can chain to it and
  // gusstop can put it back.
  d.oldtimer = getvect(kTimerVector);
  gustempo(d, p);
  setvect(kTimerVector, vpc::far_of(&gustimer, &d));
  vpc::sti();
}

void gusstop(gusdriver& d) {
  vpc::cli();
  // A divisor of 0 sets the timer to 65536 counts, the system's usual rate.
  vpc::outp(0x40, 0x00);
  vpc::outp(0x40, 0x00);
  setvect(kTimerVector, d.oldtimer);
  vpc::sti();
}

namespace {

// The driver with the detection's port and the save area's place taken from the player.
gusdriver& drv(void* ctx, Player& p) {
  gusdriver& d = *static_cast<gusdriver*>(ctx);
  d.gusport = p.card.gusport;
  d.savearea = p.card.dmaring;
  return d;
}

}  // namespace

// Every operation goes through drv, so it uses the port and save area the player holds at that
// moment.
void pluggus(cardtable& ops, gusdriver& d) {
  CardOps& o = ops[kGus];
  o.ctx = &d;
  o.cardinit = [](void* ctx, Player& p) { gusinit(drv(ctx, p)); };
  o.cardprep = [](void* ctx, Player& p) { gusprep(drv(ctx, p), p); };
  o.cardclose = [](void* ctx, Player& p) { gusclose(drv(ctx, p)); };
  o.cardupload = [](void* ctx, Player& p, std::uint32_t addr, std::uint32_t len,
                    std::uint32_t& entry) { gusupload(drv(ctx, p), addr, len, entry, p); };
  o.cardupdate = [](void* ctx, Player& p) { gusupdate(drv(ctx, p), p); };
  o.cardpoke = [](void* ctx, Player& p, std::uint32_t addr, std::uint8_t b) {
    guspoke(drv(ctx, p), addr, b);
  };
  o.cardpeek = [](void* ctx, Player& p, std::uint32_t addr) { return guspeek(drv(ctx, p), addr); };
  o.cardtempo = [](void* ctx, Player& p) { gustempo(drv(ctx, p), p); };
  o.cardstart = [](void* ctx, Player& p) { gusstart(drv(ctx, p), p); };
  o.cardstop = [](void* ctx, Player& p) { gusstop(drv(ctx, p)); };
}

}  // namespace modshow
