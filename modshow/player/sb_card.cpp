#include "modshow/player/sb_card.h"

#include <algorithm>
#include <initializer_list>

#include "modshow/player/mixer.h"
#include "modshow/player/player.h"
#include "modshow/player/sb_io.h"
#include "vpc/pc.h"

namespace modshow {

namespace {

constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint16_t kRingCount1 = 0x1FFF;  // the DMA controller cycles the 8 KB ring
constexpr std::uint32_t kSbFirstWrite = 0x1001;
constexpr std::int32_t kPlayLead = 200;  // bytes ahead of the play position that count as in it

std::uint16_t at(const sbdriver& d, std::uint32_t off) {
  return static_cast<std::uint16_t>(d.sbport + off);
}

void dspsend(const sbdriver& d, std::initializer_list<std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) dspwrite(d.sbport, b);
}

void eoi(const sbdriver& d) {
  if (d.sbvector >= 0x70) vpc::outp(0xA0, 0x20);
  vpc::outp(0x20, 0x20);
}

// Masks every master line (after saving both masks), with interrupts disabled.
void maskall(sbdriver& d) {
  vpc::cli();
  d.mask1 = vpc::inp(0x21);
  d.mask2 = vpc::inp(0xA1);
  vpc::outp(0x21, 0xFF);
}

// Writes back the saved masks with the card's line unmasked (and the cascade for a slave line),
// or masked; enables interrupts.
void restoremasks(const sbdriver& d, bool cardline) {
  std::uint8_t m1 = d.mask1;
  std::uint8_t m2 = d.mask2;
  const std::uint32_t line = d.sbirqnum & 15;
  if (cardline) {
    if (line < 8) {
      m1 = static_cast<std::uint8_t>(m1 & ~(1u << line));
    } else {
      m2 = static_cast<std::uint8_t>(m2 & ~(1u << (line - 8)));
      m1 = static_cast<std::uint8_t>(m1 & ~0x04u);
    }
  } else {
    if (line < 8)
      m1 = static_cast<std::uint8_t>(m1 | (1u << line));
    else
      m2 = static_cast<std::uint8_t>(m2 | (1u << (line - 8)));
  }
  vpc::outp(0x21, m1);
  vpc::outp(0xA1, m2);
  vpc::sti();
}

// The card's vector; its current handler is kept for the stop.
void savecard(sbdriver& d) {
  d.sbvector = irqvector(d.sbirqnum & 15);
  d.oldcard = getvect(static_cast<std::uint8_t>(d.sbvector));
}

// The current count of the DMA channel: low, high, low, high until both low bytes agree.
std::uint16_t dmacount(const sbdriver& d) {
  const std::uint16_t port = static_cast<std::uint16_t>(d.dmaport + 1);
  for (;;) {
    const std::uint8_t lo1 = vpc::inp(port);
    const std::uint8_t hi1 = vpc::inp(port);
    const std::uint8_t lo2 = vpc::inp(port);
    (void)vpc::inp(port);
    if (lo1 == lo2) return static_cast<std::uint16_t>(lo1 | (hi1 << 8));
  }
}

void sbtimer(void* ctx) {
  auto& d = *static_cast<sbdriver*>(ctx);
  vpc::sti();
  const std::uint8_t was = d.sbguard;
  d.sbguard = 1;
  vpc::outp(0x20, 0x20);
  if (was == 0) {
    std::int32_t pos = static_cast<std::int32_t>(dmacount(d)) - kPlayLead;
    if (pos < 0) pos += static_cast<std::int32_t>(kRingBytes);
    Mixer& mx = d.mixer;
    // Fill when the play position is in (or within 200 bytes of) the half being written.
    if ((static_cast<std::uint32_t>(pos) ^ mx.ringwrite) & kRingHalf) {
      if (mx.tickleft == 0) d.player->playtick();
      mx.fillsb(*d.player);
    }
    d.sbguard = 0;
  }
  const std::uint32_t acc = static_cast<std::uint32_t>(d.sbtimeracc) + d.sbtimerstep;
  d.sbtimeracc = static_cast<std::uint16_t>(acc);
  if (acc > 0xFFFF) vpc::call_far(d.oldtimer);
}

void sbirq(void* ctx) {
  auto& d = *static_cast<sbdriver*>(ctx);
  vpc::cli();
  (void)vpc::inp(at(d, 0x0E));
  dspsend(d, {0x14, 0xFF, 0xFF});
  eoi(d);
  vpc::sti();
}

void sbproirq(void* ctx) {
  auto& d = *static_cast<sbdriver*>(ctx);
  vpc::cli();
  (void)vpc::inp(at(d, 0x0E));
  eoi(d);
  vpc::sti();
  const std::uint8_t was = d.sbguard;
  d.sbguard = 1;
  if (was == 0) {
    d.mixer.fillticks(*d.player);
    d.sbguard = 0;
  }
}

// Mixer chip access: the index, six reads of the index port as a delay.
void mixerindex(const sbdriver& d, std::uint8_t index) {
  vpc::outp(at(d, 4), index);
  for (int i = 0; i < 6; ++i) (void)vpc::inp(at(d, 4));
}

void mixersettle(const sbdriver& d) {
  for (int i = 0; i < 35; ++i) (void)vpc::inp(at(d, 4));
}

bool prepare(sbdriver& d, Player& p, std::uint32_t divisor) {
  if (p.card.dmaring == 0 || p.card.voltab == 0 || !dspreset(d.sbport)) {
    p.carddev = kNoCard;  // every later operation does nothing
    return false;
  }
  d.mixer.attach(vpc::mem(p.card.dmaring, kRingBytes), vpc::mem(p.card.voltab, kVoltabBytes));
  d.mixer.mktables(p, divisor);
  dspsend(d, {0xD0, 0xD3});  // halt DMA, speaker off
  return true;
}

}  // namespace

void sbprep(sbdriver& d, Player& p) {
  prepare(d, p, std::min<std::uint32_t>(p.ps.channels, 8));
}

void sbproprep(sbdriver& d, Player& p) {
  if (!prepare(d, p, p.ps.channels / 2)) return;
  mixerindex(d, 0x00);
  vpc::outp(at(d, 5), 0x00);
  mixersettle(d);
}

void sbtempo(sbdriver& d, Player& p) { d.mixer.ticklen = mixticklen(p.ps.tempo); }

void sbprotempo(sbdriver& d, Player& p) { d.mixer.ticklen = 2 * mixticklen(p.ps.tempo); }

void sbstart(sbdriver& d, Player& p) {
  d.player = &p;
  Mixer& mx = d.mixer;
  mx.start(kSbFirstWrite, false);  // the ring cleared to 00h
  maskall(d);
  savecard(d);
  sbtempo(d, p);
  setvect(static_cast<std::uint8_t>(d.sbvector), vpc::far_of(&sbirq, &d));
  setdma(d.dmaport, d.dmapage, d.dmachan, d.dmaaddr, kRingCount1);
  d.sbguard = 0;
  d.sbtimeracc = 0;
  d.oldtimer = getvect(kTimerVector);
  setvect(kTimerVector, vpc::far_of(&sbtimer, &d));
  vpc::outp(0x43, 0x36);
  vpc::outp(0x40, static_cast<std::uint8_t>(kSbTimerStep));
  vpc::outp(0x40, static_cast<std::uint8_t>(kSbTimerStep >> 8));
  d.sbtimerstep = kSbTimerStep;
  // Speaker on, 22222 Hz, 65536 bytes single-cycle.
  dspsend(d, {0xD1, 0x40, 0xD3, 0x14, 0xFF, 0xFF});
  restoremasks(d, true);
}

void sbprostart(sbdriver& d, Player& p) {
  d.player = &p;
  Mixer& mx = d.mixer;
  mx.start(0, true);  // the ring cleared to 00h, mixstereo
  maskall(d);
  savecard(d);
  sbprotempo(d, p);
  setvect(static_cast<std::uint8_t>(d.sbvector), vpc::far_of(&sbproirq, &d));
  setdma(d.dmaport, d.dmapage, d.dmachan, d.dmaaddr, kRingCount1);
  d.sbguard = 0;
  // Mixer register 0Eh: stereo output, output filter off.
  mixerindex(d, 0x0E);
  const std::uint8_t out = static_cast<std::uint8_t>(vpc::inp(at(d, 5)) | 0x22);
  mixerindex(d, 0x0E);
  vpc::outp(at(d, 5), out);
  mixersettle(d);
  // Speaker on, 43478 bytes a second, 256-byte blocks, high-speed auto-initialise.
  dspsend(d, {0xD1, 0x40, 0xE9, 0x48, 0xFF, 0x00, 0x90});
  restoremasks(d, true);
}

void sbstop(sbdriver& d) {
  maskall(d);
  vpc::outp(0x40, 0x00);  // divisor 65536: the system's 18.2 Hz
  vpc::outp(0x40, 0x00);
  maskdma(d.dmachan);
  (void)vpc::inp(at(d, 0x0E));
  setvect(kTimerVector, d.oldtimer);
  setvect(static_cast<std::uint8_t>(d.sbvector), d.oldcard);
  restoremasks(d, false);
}

void sbprostop(sbdriver& d) {
  maskall(d);
  maskdma(d.dmachan);
  (void)vpc::inp(at(d, 0x0E));
  (void)dspreset(d.sbport);  // ends the high-speed mode
  setvect(static_cast<std::uint8_t>(d.sbvector), d.oldcard);
  restoremasks(d, false);
}

namespace {

// The driver with the detection's results and the buffers' places taken from the player.
sbdriver& drv(void* ctx, Player& p) {
  sbdriver& d = *static_cast<sbdriver*>(ctx);
  d.sbport = p.card.sbport;
  d.sbirqnum = p.card.sbirqnum;
  d.dmaport = p.card.dma.dmaport;
  d.dmapage = p.card.dma.dmapage;
  d.dmachan = p.card.dma.dmachan;
  d.dmaaddr = p.card.dmaring;
  return d;
}

CardOps mixerops(sbdriver& d) {
  CardOps o;
  o.ctx = &d;
  o.cardupdate = [](void* ctx, Player& p) { drv(ctx, p).mixer.setvoices(p); };
  o.cardpoke = &bufpoke;
  o.cardpeek = &bufpeek;
  return o;
}

}  // namespace

void plugsb(cardtable& ops, sbdriver& d) {
  CardOps sb = mixerops(d);
  sb.cardprep = [](void* ctx, Player& p) { sbprep(drv(ctx, p), p); };
  sb.cardtempo = [](void* ctx, Player& p) { sbtempo(drv(ctx, p), p); };
  sb.cardstart = [](void* ctx, Player& p) { sbstart(drv(ctx, p), p); };
  sb.cardstop = [](void* ctx, Player& p) { sbstop(drv(ctx, p)); };
  CardOps pro = mixerops(d);
  pro.cardprep = [](void* ctx, Player& p) { sbproprep(drv(ctx, p), p); };
  pro.cardtempo = [](void* ctx, Player& p) { sbprotempo(drv(ctx, p), p); };
  pro.cardstart = [](void* ctx, Player& p) { sbprostart(drv(ctx, p), p); };
  pro.cardstop = [](void* ctx, Player& p) { sbprostop(drv(ctx, p)); };
  for (auto [dev, col] : {std::pair{kSb, &sb}, std::pair{kSbPro, &pro}}) {
    col->cardenv = ops[dev].cardenv;
    col->cardprobe = ops[dev].cardprobe;
    ops[dev] = *col;
  }
}

}  // namespace modshow
