/*
 * Device 4's driver around a shared `dacdriver`: dacprep attaches the mixer to the output ring and
 * volume table, dacstart installs dactimer on the timer vector and reprograms the timer, dactimer
 * sends one ring byte per interrupt and refills the ring block by block, and dacstop undoes
 * dacstart. The ring, the read position and the guard are shared between the interrupt handler and
 * the mixing it starts, so the handler is written to be re-entered.
 */
#include "modshow/player/dac.h"

#include "modshow/player/player.h"
#include "modshow/player/sb_io.h"
#include "vpc/pc.h"

namespace modshow {

namespace {

constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint16_t kPitCh0 = 0x40;
constexpr std::uint16_t kPitCh2 = 0x42;
constexpr std::uint16_t kPitCtl = 0x43;
constexpr std::uint16_t kPort61 = 0x61;
constexpr std::uint8_t kSpeakerBits = 0x03;  // channel 2 gate, speaker data

// The S-shaped pulse-width curve as (width, run length) pairs in index order.
constexpr std::uint8_t kSpkRuns[][2] = {
    {1, 10},  {2, 10},  {3, 10},  {4, 10},  {5, 10},  {6, 20},  {7, 10},  {8, 9},   {9, 5},
    {10, 4},  {11, 7},  {12, 2},  {13, 2},  {14, 2},  {15, 2},  {16, 1},  {17, 2},  {18, 1},
    {19, 1},  {20, 1},  {21, 1},  {22, 2},  {23, 1},  {24, 1},  {25, 1},  {26, 1},  {27, 1},
    {28, 2},  {29, 1},  {30, 1},  {31, 1},  {32, 1},  {33, 2},  {34, 1},  {35, 1},  {36, 1},
    {37, 1},  {38, 2},  {39, 1},  {40, 1},  {41, 2},  {42, 2},  {43, 2},  {44, 5},  {45, 4},
    {46, 4},  {47, 5},  {48, 9},  {49, 20}, {50, 10}, {51, 10}, {52, 10}, {53, 10}, {54, 20},
};

// Expands the runs in order: the first 10 entries get width 1, the next 10 width 2, and so on; the
// size check stops the expansion at 256 entries even if the runs would run past the end.
constexpr std::array<std::uint8_t, 256> makespktab() {
  std::array<std::uint8_t, 256> t{};
  std::size_t i = 0;
  for (const auto& r : kSpkRuns)
    for (int k = 0; k < r[1] && i < t.size(); ++k) t[i++] = r[0];
  return t;
}

// On the speaker path the sample byte itself is not sent: it picks a width from spktab, which
// becomes channel 2's one-shot count, so the pulse width follows the sample.
void output(const dacdriver& d, std::uint8_t b) {
  if (d.dacport != 0) {
    vpc::outp(static_cast<std::uint16_t>(d.dacport), b);
  } else {
    vpc::outp(kPitCh2, spktab[b]);
  }
}

// Non-specific end of interrupt to the master interrupt controller.
void eoi() { vpc::outp(0x20, 0x20); }

}  // namespace

const std::array<std::uint8_t, 256> spktab = makespktab();
static_assert(makespktab()[0x80] == 28 && makespktab()[255] == 54 && makespktab()[0] == 1);
static_assert(makespktab()[254] == 54 && makespktab()[235] == 53, "the runs fill all 256 entries");

// The mixer is attached only when both linear addresses are set; otherwise it keeps its previous
// buffers.
void dacprep(dacdriver& d, Player& p) {
  d.player = &p;
  d.dacport = p.card.dacport;
  if (p.card.dmaring != 0 && p.card.voltab != 0)
    d.mix.attach(vpc::mem(p.card.dmaring, kRingBytes), vpc::mem(p.card.voltab, kVoltabBytes));
  d.mix.mktables(p, p.ps.channels);
  // 00h is sent as-is to a port, or as width 1 to the speaker.
  output(d, 0x00);  // at rest
}

void dactempo(dacdriver& d, Player& p) { d.mix.ticklen = mixticklen(p.ps.tempo); }

void dacstart(dacdriver& d, Player& p) {
  d.player = &p;
  d.dacport = p.card.dacport;
  d.dacacc = 0;
  d.dacread = kDacFirstRead;
  d.dacguard = 0;
  d.mix.start(0, false);
  // The tick length follows the tempo from the first tick on, not only after a tempo command.
  dactempo(d, p);
  // Interrupts stay off from the vector swap until both timer channels are programmed, so no tick
  // reaches dactimer half set up.
  vpc::cli();
  d.oldtimer = getvect(kTimerVector);
  setvect(kTimerVector, vpc::far_of(&dactimer, &d));
  d.started = true;
  if (d.dacport != 0) {
    vpc::outp(kPitCtl, 0x36);  // channel 0, mode 3, low then high byte
  } else {
    // Sets bits 0-1 of port 61h, so the speaker follows channel 2's output.
    vpc::outp(kPort61, static_cast<std::uint8_t>(vpc::inp(kPort61) | kSpeakerBits));
    vpc::outp(kPitCtl, 0x90);  // channel 2, low byte only, mode 0
  }
  // Divisor 54, low byte then high byte 0.
  vpc::outp(kPitCh0, static_cast<std::uint8_t>(kDacDivisor));
  vpc::outp(kPitCh0, 0x00);
  vpc::sti();
}

void dacstop(dacdriver& d, Player&) {
  // `started` makes a second stop, or a stop without a start, do nothing.
  if (!d.started) return;
  output(d, 0x00);
  if (d.dacport == 0) {
    vpc::outp(kPort61, static_cast<std::uint8_t>(vpc::inp(kPort61) & ~kSpeakerBits));
    // Selects channel 0, mode 3, low then high byte, for the two divisor bytes below.
    vpc::outp(kPitCtl, 0x36);
  }
  vpc::cli();
  vpc::outp(kPitCh0, 0x00);  // divisor 65536: the system's 18.2 Hz
  vpc::outp(kPitCh0, 0x00);
  setvect(kTimerVector, d.oldtimer);
  d.started = false;
  vpc::sti();
}

void dactimer(void* ctx) {
  dacdriver& d = *static_cast<dacdriver*>(ctx);
  vpc::cli();
  // The read position wraps at the ring's size; it begins at kDacFirstRead, set by dacstart.
  d.dacread = (d.dacread + 1) % kRingBytes;
  const std::span<std::uint8_t> ring = d.mix.ring();
  // An empty ring sends 80h, the midpoint.
  output(d, ring.empty() ? 0x80 : ring[d.dacread]);
  bool acknowledged = false;
  // Only one interrupt in each kBlockBytes can start a fill; an interrupt arriving during that
  // fill finds the guard at 1 and only sends its byte.
  if (d.dacread % kBlockBytes == 0) {
    const std::uint8_t was = d.dacguard;
    d.dacguard = 1;
    if (was == 0) {
      // Mixing runs with interrupts on: further bytes keep going out meanwhile, and the guard
      // keeps them from starting a second fill.
      eoi();
      vpc::sti();
      acknowledged = true;
      d.mix.fillticks(*d.player);
      d.dacguard = 0;
    }
  }
  // Either branch sends exactly one end of interrupt per entry.
  if (!acknowledged) {
    eoi();
    vpc::sti();
  }
  // The 16-bit accumulator gains 54 each interrupt and wraps about every 65536 / 54 = 1214
  // interrupts; at 22096 a second that calls the old handler about 18.2 times a second.
  const std::uint32_t acc = d.dacacc + kDacDivisor;
  d.dacacc = static_cast<std::uint16_t>(acc);
  if (acc > 0xFFFF) vpc::call_far(d.oldtimer);  // the system's own 18.2 Hz tick
}

// cardenv and cardprobe keep their defaults here, and cardupload stays empty, so samples remain in
// the module buffer, reached through bufpoke and bufpeek.
CardOps dacops(dacdriver& d) {
  CardOps c;
  c.ctx = &d;
  c.cardprep = [](void* ctx, Player& p) { dacprep(*static_cast<dacdriver*>(ctx), p); };
  c.cardupdate = [](void* ctx, Player& p) { static_cast<dacdriver*>(ctx)->mix.setvoices(p); };
  c.cardpoke = bufpoke;
  c.cardpeek = bufpeek;
  c.cardtempo = [](void* ctx, Player& p) { dactempo(*static_cast<dacdriver*>(ctx), p); };
  c.cardstart = [](void* ctx, Player& p) { dacstart(*static_cast<dacdriver*>(ctx), p); };
  c.cardstop = [](void* ctx, Player& p) { dacstop(*static_cast<dacdriver*>(ctx), p); };
  return c;
}

}  // namespace modshow
