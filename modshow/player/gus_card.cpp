// The GF1's registers as the driver uses them: the save and restore of the card state, the reset,
// the voices, card memory.
#include "modshow/player/gus_card.h"

#include <algorithm>

#include "modshow/player/player.h"
#include "modshow/player/tables.h"
#include "vpc/pc.h"

namespace modshow {

namespace {

constexpr std::uint16_t kMix = 0x000;
constexpr std::uint16_t kIrqStatus = 0x006;
constexpr std::uint16_t kVoice = 0x102;
constexpr std::uint16_t kSelect = 0x103;
constexpr std::uint16_t kData16 = 0x104;
constexpr std::uint16_t kData8 = 0x105;
constexpr std::uint16_t kDram = 0x107;

// Voice registers.
constexpr std::uint8_t kControl = 0x00, kFreq = 0x01, kLoopStart = 0x02, kEnd = 0x04,
                       kVolume = 0x09, kPos = 0x0A, kPan = 0x0C, kRampControl = 0x0D;
// Global registers.
constexpr std::uint8_t kActive = 0x0E, kDmaControl = 0x41, kDramLow = 0x43, kDramHigh = 0x44,
                       kTimerControl = 0x45, kSampling = 0x49, kReset = 0x4C, kIrqSource = 0x8F;
constexpr std::uint8_t kRead = 0x80;  // read number of a voice register, and of active voices

struct gf1 {
  std::uint32_t g;
  std::uint16_t at(std::uint16_t off) const { return static_cast<std::uint16_t>(g + off); }

  // Seven reads of the mix control port: the time the card needs after a register write.
  void delay() const {
    for (int i = 0; i < 7; ++i) (void)vpc::inp(at(kMix));
  }
  void voice(std::uint32_t v) const {
    for (int i = 0; i < 3; ++i) vpc::outp(at(kVoice), static_cast<std::uint8_t>(v));
  }
  void w8(std::uint8_t reg, std::uint8_t v) const {
    vpc::outp(at(kSelect), reg);
    vpc::outp(at(kData8), v);
  }
  void w16(std::uint8_t reg, std::uint16_t v) const {
    vpc::outp(at(kSelect), reg);
    vpc::outpw(at(kData16), v);
  }
  std::uint8_t r8(std::uint8_t reg) const {
    vpc::outp(at(kSelect), reg);
    return vpc::inp(at(kData8));
  }
  std::uint16_t r16(std::uint8_t reg) const {
    vpc::outp(at(kSelect), reg);
    return vpc::inpw(at(kData16));
  }
  // A card-memory address into a register pair (high word, then low word).
  void address(std::uint8_t reg, std::uint32_t a) const {
    w16(reg, static_cast<std::uint16_t>((a >> 7) & 0x1FFF));
    w16(static_cast<std::uint8_t>(reg + 1), static_cast<std::uint16_t>((a & 127) << 9));
  }
  void dramaddress(std::uint32_t a) const {
    w8(kDramHigh, static_cast<std::uint8_t>(a >> 16));
    w16(kDramLow, static_cast<std::uint16_t>(a));
  }
  // Reads what is pending and enables the output.
  void clearpending() const {
    (void)vpc::inp(at(kIrqStatus));
    (void)r8(kDmaControl);
    (void)r8(kSampling);
    (void)r8(kIrqSource);
    w8(kReset, 0x03);
  }
};

std::array<std::uint16_t, 65> buildvoltab() {
  std::array<std::uint16_t, 65> t{};
  for (std::uint32_t v = 1; v <= 64; ++v) {
    std::uint32_t k = 0;
    while ((2u << k) <= v) ++k;
    t[v] = static_cast<std::uint16_t>(0x9000 + 0x1000 * k + (v - (1u << k)) * (0x1000 >> k));
  }
  return t;
}

std::uint16_t readword(std::span<const std::uint8_t> s, std::size_t at) {
  return static_cast<std::uint16_t>(s[at] | (s[at + 1] << 8));
}

}  // namespace

const std::array<std::uint32_t, 19> gusratetab = {
    430000, 400000, 370000, 350000, 330000, 310000, 300000, 280000, 270000, 260000,
    250000, 240000, 230000, 220000, 210000, 200000, 200000, 190000, 180000};

const std::array<std::uint16_t, 65> gusvoltab = buildvoltab();

std::uint16_t gusfc(std::uint32_t period, std::uint32_t voices) {
  voices = std::clamp<std::uint32_t>(voices, kGusMinVoices, 32);
  const std::uint32_t f = 7093790u / std::max<std::uint32_t>(period, 1);
  const std::uint32_t h = (f + 1) / 2;
  const std::uint32_t r = gusratetab[voices - kGusMinVoices];
  const std::uint64_t n = static_cast<std::uint64_t>(h) * 10000u;
  std::uint64_t fc = n / r;
  if (n % r >= (r + 1) / 2) ++fc;
  // The register holds up to 63.99 times the output rate: the shortest periods stop there.
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(fc, 0xFFFF));
}

std::span<std::uint8_t> gusdriver::save() {
  if (savearea == 0) return ownsave;
  return vpc::mem(savearea, kGusSaveBytes);
}

void gusinit(gusdriver& d) {
  const gf1 c{d.gusport};
  std::span<std::uint8_t> s = d.save();
  c.voice(0);
  s[0] = c.r8(kDmaControl);
  s[1] = c.r8(kTimerControl);
  s[2] = c.r8(kSampling);
  s[3] = c.r8(kReset);
  s[4] = c.r8(kRead | kActive);
  std::size_t at = 6;
  for (int v = 31; v >= 0; --v) {
    c.voice(static_cast<std::uint32_t>(v));
    c.delay();
    for (std::uint8_t reg = 0; reg <= 0x0D; ++reg) {
      const std::uint16_t w = c.r16(static_cast<std::uint8_t>(kRead | reg));
      s[at] = static_cast<std::uint8_t>(w);
      s[at + 1] = static_cast<std::uint8_t>(w >> 8);
      at += 2;
      c.delay();
    }
  }
}

void gusprep(gusdriver& d, Player& p) {
  const gf1 c{d.gusport};
  d.gusvoices = std::max<std::uint32_t>(p.ps.channels, kGusMinVoices);
  d.gusnext = 0;
  c.w8(kReset, 0x00);
  c.delay();
  c.delay();
  c.w8(kReset, 0x01);
  c.delay();
  c.w8(kDmaControl, 0x00);
  c.w8(kTimerControl, 0x00);
  c.w8(kSampling, 0x00);
  c.delay();
  c.w8(kDmaControl, 0x00);
  c.voice(0);
  c.w8(kActive, static_cast<std::uint8_t>((d.gusvoices - 1) | 0xC0));
  c.delay();
  c.clearpending();
  c.delay();
  for (std::uint32_t per = kMinPeriod; per <= kMaxPeriod; ++per)
    p.fctab[per] = gusfc(per, d.gusvoices);
  d.gusmem = gusmemsize(d);
  gusmute(d);
}

void gusmute(gusdriver& d) {
  const gf1 c{d.gusport};
  for (int v = 31; v >= 0; --v) {
    c.voice(static_cast<std::uint32_t>(v));
    c.w8(kRampControl, 0x03);
    c.delay();
    c.w16(kVolume, 0x0000);
    c.delay();
    c.w16(kVolume, 0x0000);
    c.w8(kControl, 0x03);
    c.delay();
    c.w8(kPan, 0x07);
  }
  c.delay();
  c.clearpending();
  c.delay();
}

void gusclose(gusdriver& d) {
  const gf1 c{d.gusport};
  gusmute(d);
  c.delay();
  c.w8(kReset, 0x00);
  c.delay();
  c.delay();
  c.w8(kReset, 0x03);
  c.delay();
  vpc::cli();
  std::span<const std::uint8_t> s = d.save();
  std::size_t at = 6;
  for (int v = 31; v >= 0; --v) {
    c.voice(static_cast<std::uint32_t>(v));
    c.delay();
    for (std::uint8_t reg = 0; reg <= 0x0D; ++reg) {
      c.w16(reg, readword(s, at));
      at += 2;
      c.delay();
    }
  }
  c.voice(0);
  c.w8(kDmaControl, s[0]);
  c.w8(kTimerControl, s[1]);
  c.w8(kSampling, s[2]);
  c.w8(kActive, s[4]);
  c.w8(kReset, s[3]);
  c.delay();
  c.delay();
  vpc::sti();
}

std::uint32_t gusmemsize(gusdriver& d) {
  constexpr std::uint32_t kBank = 256 * 1024;
  constexpr std::uint8_t kMark = 0xA5;
  std::uint32_t size = 0;
  for (std::uint32_t bank = 0; bank < 4; ++bank) {
    // A bank is fitted when a mark written at its start reads back and the first bank's mark
    // is still there (a card that wraps its addresses shows the first bank again).
    const auto mark = static_cast<std::uint8_t>(kMark ^ bank);
    guspoke(d, bank * kBank, mark);
    if (guspeek(d, bank * kBank) != mark || guspeek(d, 0) != kMark) break;
    size = (bank + 1) * kBank;
  }
  return size;
}

void gusupload(gusdriver& d, std::uint32_t addr, std::uint32_t len, std::uint32_t& entry,
               Player& p) {
  // The sample and its two guard bytes must fit in what is left of card memory.
  if (d.gusnext > d.gusmem || d.gusmem - d.gusnext < std::uint64_t{len} + 2) {
    entry = kNoCardMemory;
    return;
  }
  entry = d.gusnext;
  std::uint8_t last = 0;
  for (std::uint32_t i = 0; i < len; ++i) {
    const std::uint8_t* b = p.modaddr(addr + i);
    last = b != nullptr ? *b : 0;
    guspoke(d, d.gusnext + i, last);
  }
  // The card interpolates towards the next byte: two guard bytes repeat the last one.
  guspoke(d, d.gusnext + len, last);
  guspoke(d, d.gusnext + len + 1, last);
  d.gusnext += len + 2;
}

void guspoke(gusdriver& d, std::uint32_t addr, std::uint8_t b) {
  const gf1 c{d.gusport};
  c.dramaddress(addr);
  vpc::outp(c.at(kDram), b);
}

std::uint8_t guspeek(gusdriver& d, std::uint32_t addr) {
  const gf1 c{d.gusport};
  c.dramaddress(addr);
  return vpc::inp(c.at(kDram));
}

void gusupdate(gusdriver& d, Player& p) {
  const gf1 c{d.gusport};
  const std::uint32_t n = std::min<std::uint32_t>(p.ps.channels, kMaxChannels);
  for (std::uint32_t k = 0; k < n; ++k) {
    chanrec& ch = p.chan[k];
    c.voice(n - 1 - k);
    c.delay();
    if (ch.trigger) {
      ch.trigger = 0;
      const std::uint32_t start = ch.sampstart;
      c.w8(kControl, 0x03);
      c.delay();
      if (ch.looplen <= 1 && ch.loopstart == start) {
        c.address(kLoopStart, start);
        c.delay();
        c.address(kPos, start);
        c.delay();
        c.address(kEnd, start + 2u * ch.samplen);
        c.delay();
        c.w8(kControl, 0x00);
      } else {
        c.address(kPos, start);
        c.delay();
        c.address(kLoopStart, ch.loopstart);
        c.delay();
        c.address(kEnd, ch.loopstart + 2u * ch.looplen);
        c.delay();
        c.w8(kControl, 0x08);
      }
      c.delay();
      vpc::outp(c.at(kMix), 0x01);
    }
    c.w16(kVolume, gusvoltab[std::min<std::uint8_t>(ch.volume, 64)]);
    // Periods past the table's ends (vibrato around the lowest notes, a slide beyond them) take
    // the frequency by the same rule, so they keep their pitch.
    if (ch.outperiod != 0)
      c.w16(kFreq, ch.outperiod >= kMinPeriod && ch.outperiod <= kMaxPeriod
                       ? p.fctab[ch.outperiod]
                       : gusfc(ch.outperiod, d.gusvoices));
    c.delay();
    c.w8(kPan, ch.pan);
  }
}

}  // namespace modshow
