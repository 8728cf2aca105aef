// The Sound Blaster DSP, its DMA transfers and interrupts, and the Pro's mixer, through ports.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "vpc/pc.h"

namespace vpc {
namespace {

// P is the card's base port; kRing is the physical address of the DMA buffer that fill_ring fills
// with 8 KB, page 3 at offset 0.
constexpr std::uint16_t P = 0x220;
constexpr std::uint32_t kRing = 0x30000;

MachineConfig sb(const char* setting) {
  MachineConfig cfg;
  cfg.settings["card"] = setting;
  return cfg;
}

// Writes 1 then 0 to the reset port at base+6, with four reads in between as a delay. It then
// polls up to 200 times for bit 7 of base+0Eh together with AAh from base+0Ah, and returns false
// if no card answers at `port`.
bool reset(std::uint16_t port) {
  outp(port + 6, 1);
  for (int i = 0; i < 4; ++i) inp(port + 6);
  outp(port + 6, 0);
  for (int i = 0; i < 200; ++i)
    if ((inp(port + 0x0E) & 0x80) && inp(port + 0x0A) == 0xAA) return true;
  return false;
}

// Waits while bit 7 of the write-status port is set. ASSERT_LT returns from this function on
// failure, so a busy DSP skips the write rather than hanging.
void dsp(std::uint8_t b) {
  int spins = 0;
  while (inp(P + 0x0C) & 0x80) ASSERT_LT(++spins, 100);
  outp(P + 0x0C, b);
}

// Polls bit 7 of base+0Eh until a byte is ready, then reads it from base+0Ah.
std::uint8_t dspread() {
  int spins = 0;
  while (!(inp(P + 0x0E) & 0x80)) EXPECT_LT(++spins, 100);
  return inp(P + 0x0A);
}

// count1 is the length minus one. For channel 1 this masks with 05h, sets mode 59h (auto-init) or
// 49h, writes the address to port 02h and the count to port 03h, sets page 83h to 03h and unmasks
// with 01h.
void setdma(int ch, std::uint16_t count1, bool autoinit = true) {
  static const std::uint16_t page[4] = {0x87, 0x83, 0x81, 0x82};
  outp(0x0A, static_cast<std::uint8_t>(ch + 4));
  outp(0x0C, 0);
  outp(0x0B, static_cast<std::uint8_t>((autoinit ? 0x58 : 0x48) + ch));
  outp(static_cast<std::uint16_t>(ch * 2), kRing & 0xFF);
  outp(static_cast<std::uint16_t>(ch * 2), (kRing >> 8) & 0xFF);
  outp(static_cast<std::uint16_t>(ch * 2 + 1), count1 & 0xFF);
  outp(static_cast<std::uint16_t>(ch * 2 + 1), count1 >> 8);
  outp(page[ch], kRing >> 16);
  outp(0x0A, static_cast<std::uint8_t>(ch));
}

// Counts interrupts on the card's vector.
int g_irqs = 0;
ns_t g_last_irq = 0;
void count_irq() {
  ++g_irqs;
  g_last_irq = now();
  // Reading base+0Eh acknowledges the DSP interrupt; without it the line stays up (see
  // LineStaysUpUntilAcknowledged).
  inp(P + 0x0E);
  outp(0xA0, 0x20);
  outp(0x20, 0x20);
}

void hook(Machine& m, int line) {
  g_irqs = 0;
  m.cpu.set_vector(static_cast<std::uint8_t>(line < 8 ? 8 + line : 0x70 + line - 8),
                   far_of(&count_irq));
  outp(0x21, static_cast<std::uint8_t>(inp(0x21) & ~(1 << (line < 8 ? line : 2))));
  if (line >= 8) outp(0xA1, static_cast<std::uint8_t>(inp(0xA1) & ~(1 << (line - 8))));
}

TEST(SoundBlaster, ResetHandshakeAndVersion) {
  for (const char* card : {"sb,dsp=201", "sbpro,dsp=302"}) {
    Machine m(sb(card));
    EXPECT_TRUE(reset(P)) << card;
    EXPECT_FALSE(reset(0x240)) << "nothing answers at another port";
    dsp(0xE1);
    const int major = dspread();
    const int minor = dspread();
    EXPECT_EQ(major * 100 + minor, std::string(card) == "sb,dsp=201" ? 201 : 302);
    EXPECT_EQ(inp(P + 0x0E) & 0x80, 0) << "nothing more to read";
  }
}

TEST(SoundBlaster, AnswerNeedsTimeAfterReset) {
  Machine m(sb("sb"));
  outp(P + 6, 1);
  outp(P + 6, 0);
  EXPECT_EQ(inp(P + 0x0E) & 0x80, 0) << "AAh is not there at once";
  m.spend(100 * kNsPerUs);
  EXPECT_EQ(inp(P + 0x0E) & 0x80, 0x80);
  EXPECT_EQ(inp(P + 0x0A), 0xAA);
}

TEST(SoundBlaster, SingleCycleInterruptOnlyOnTheCardsChannelAndLine) {
  struct Case {
    const char* card;
    int line;        // the card's line
    int dma;         // the channel programmed
    bool expect_irq;
  };
  const Case cases[] = {
      {"sb,irq=7,dma=1", 7, 1, true},  {"sb,irq=7,dma=1", 7, 3, false},
      {"sb,irq=5,dma=0", 5, 0, true},  {"sbpro,irq=10,dma=3", 10, 3, true},
      {"sbpro,irq=2,dma=1", 9, 1, true},
  };
  for (const Case& c : cases) {
    Machine m(sb(c.card));
    ASSERT_TRUE(reset(P));
    hook(m, c.line);
    dsp(0xD1);
    dsp(0x40);
    // The byte time is 256 minus the time constant, in microseconds: 256 - 100 = 156.
    dsp(0x64);  // 156 us per byte
    // A count register of 1 covers two bytes.
    setdma(c.dma, 1);
    const ns_t t0 = now();
    // The length bytes 01h 00h, low byte first, are one less than the two bytes played.
    dsp(0x14);
    dsp(0x01);
    dsp(0x00);
    m.spend(2 * kNsPerMs);
    EXPECT_EQ(g_irqs, c.expect_irq ? 1 : 0) << c.card << " channel " << c.dma;
    // Two byte times, the first counted from the DSP's byte clock (set by the time constant).
    if (c.expect_irq) {
      EXPECT_GT(g_last_irq - t0, 156000) << c.card;
      EXPECT_LE(g_last_irq - t0, 2 * 156000) << c.card;
    }
  }
}

TEST(SoundBlaster, LineStaysUpUntilAcknowledged) {
  Machine m(sb("sb,irq=5"));
  ASSERT_TRUE(reset(P));
  int seen = 0;
  static int* counter = nullptr;
  counter = &seen;
  m.cpu.set_vector(0x0D, far_of([] {
                     ++*counter;
                     outp(0x20, 0x20);  // no acknowledge at the DSP
                   }));
  outp(0x21, static_cast<std::uint8_t>(inp(0x21) & ~0x20));
  dsp(0xF2);
  m.spend(kNsPerMs);
  dsp(0xF2);
  m.spend(kNsPerMs);
  // The handler sends only the PIC end of interrupt, so the second F2h leaves the line up and
  // makes no new edge; reading base+0Eh lowers it again.
  EXPECT_EQ(seen, 1) << "no new edge while the line is up";
  inp(P + 0x0E);
  dsp(0xF2);
  m.spend(kNsPerMs);
  EXPECT_EQ(seen, 2);
}

TEST(SoundBlaster, AutoInitBlocksAndTheCountReadBack) {
  Machine m(sb("sbpro,irq=5,dma=1"));
  ASSERT_TRUE(reset(P));
  hook(m, 5);
  setdma(1, 0x1FFF);
  dsp(0xD1);
  dsp(0x40);
  // 256 - E9h (233) = 23 us per byte.
  dsp(0xE9);  // 23 us per byte
  // The block length 00FFh plus one is 256 bytes, one interrupt per block.
  dsp(0x48);
  dsp(0xFF);
  dsp(0x00);
  const ns_t t0 = now();
  dsp(0x90);
  m.spend(100 * 256 * 23000);
  EXPECT_NEAR(g_irqs, 100, 1) << "one interrupt per 256 bytes";
  // The count falls by one per byte played and wraps in the 8 KB ring.
  outp(0x0C, 0);
  const int lo = inp(0x03);
  const int count = lo | (inp(0x03) << 8);
  const std::int64_t played = (now() - t0) / 23000;
  // For example, 25600 bytes played gives 25600 % 8192 = 1024, so the count reads 1FFFh - 1024 =
  // 7167. Adding 2000h keeps the value non-negative before the last modulo.
  EXPECT_NEAR(double(count), double((0x1FFF - played % 0x2000 + 0x2000) % 0x2000), 2.0);
  // Commands are ignored in high-speed mode until a reset.
  dsp(0xD3);
  EXPECT_TRUE(reset(P));
  const int before = g_irqs;
  m.spend(10 * kNsPerMs);
  EXPECT_EQ(g_irqs, before) << "the reset ended the transfer";
}

// An 8-bit unsigned sine ring: `period` bytes per cycle; in stereo only the left (even) bytes.
void fill_ring(int period, bool left_only) {
  auto ring = mem(kRing, 8192);
  for (int i = 0; i < 8192; ++i) {
    // In stereo each even/odd pair advances the sine by one step, and odd (right) bytes stay at
    // 128, the unsigned midpoint.
    const int k = left_only ? i / 2 : i;
    const bool silent = left_only && (i & 1);
    ring[i] = static_cast<std::uint8_t>(
        silent ? 128 : 128 + std::lround(100 * std::sin(2 * std::numbers::pi * k / period)));
  }
}

double frequency(const std::vector<std::int16_t>& s, int ch) {
  int n = 0;
  // Skips the first 9600 values, which are 4800 stereo frames or 100 ms at 48000 Hz; s[i-2] is the
  // previous frame of the same channel.
  for (std::size_t i = 9600 + ch; i < s.size(); i += 2)
    if (s[i - 2] < 0 && s[i] >= 0) ++n;
  return n / ((s.size() - 9600) / 2 / 48000.0);
}
double rms(const std::vector<std::int16_t>& s, int ch) {
  double sum = 0;
  for (std::size_t i = 9600 + ch; i < s.size(); i += 2) sum += double(s[i]) * s[i];
  return std::sqrt(sum / ((s.size() - 9600) / 2));
}

TEST(SoundBlaster, OutputFollowsTheDmaBytesInMonoAndStereo) {
  // Mono at 22222 Hz with a 64-byte cycle: 347.2 Hz.
  {
    Machine m(sb("sb"));
    ASSERT_TRUE(reset(P));
    fill_ring(64, false);
    setdma(1, 0x1FFF);
    dsp(0xD1);
    dsp(0x40);
    // D3h is the time constant here, not a command: 256 - 211 = 45 us per byte, or 22222 Hz.
    dsp(0xD3);
    // Length FFFFh plus one, 65536 bytes, is more than one second of bytes at this rate.
    dsp(0x14);
    dsp(0xFF);
    dsp(0xFF);
    m.spend(kNsPerSecond);
    std::vector<std::int16_t> out;
    m.audio.pull_until(m.now(), out);
    EXPECT_NEAR(frequency(out, 0), 1e6 / 45 / 64, 2.0);
    EXPECT_GT(rms(out, 0), 10000.0);
    EXPECT_NEAR(rms(out, 1), rms(out, 0), 1.0);
  }
  // Stereo pairs at 43478 bytes a second with the filter off: left only, 21739 / 32 Hz.
  for (bool filter_off : {true, false}) {
    Machine m(sb("sbpro"));
    ASSERT_TRUE(reset(P));
    fill_ring(32, true);
    outp(P + 4, 0x0E);
    // Per these tests, 02h gives stereo pairs and 20h turns the output filter off.
    outp(P + 5, filter_off ? 0x22 : 0x02);
    setdma(1, 0x1FFF);
    dsp(0xD1);
    dsp(0x40);
    dsp(0xE9);
    dsp(0x48);
    dsp(0xFF);
    dsp(0x00);
    dsp(0x90);
    m.spend(kNsPerSecond);
    std::vector<std::int16_t> out;
    m.audio.pull_until(m.now(), out);
    // 43478 bytes a second is 21739 pairs; 32 pairs a cycle gives about 679 Hz.
    EXPECT_NEAR(frequency(out, 0), 1e6 / 23 / 2 / 32, 2.0);
    EXPECT_LT(rms(out, 1), 50.0) << "the right bytes are silent";
    if (filter_off) {
      EXPECT_GT(rms(out, 0), 10000.0);
    }
  }
}

TEST(SoundBlaster, ProFilterDampsHighTones) {
  double level[2];
  for (int filter_off = 0; filter_off < 2; ++filter_off) {
    Machine m(sb("sbpro"));
    ASSERT_TRUE(reset(P));
    fill_ring(4, false);  // 43478 / 4 = 10.9 kHz in mono
    outp(P + 4, 0x0E);
    outp(P + 5, filter_off ? 0x20 : 0x00);
    setdma(1, 0x1FFF);
    dsp(0xD1);
    dsp(0x40);
    dsp(0xE9);
    dsp(0x48);
    dsp(0xFF);
    dsp(0x00);
    dsp(0x90);
    m.spend(kNsPerSecond / 2);
    std::vector<std::int16_t> out;
    m.audio.pull_until(m.now(), out);
    level[filter_off] = rms(out, 0);
  }
  // With the filter on, the 10.9 kHz tone must come out at under a fifth of its unfiltered level.
  EXPECT_LT(level[0], level[1] / 5);
}

TEST(SoundBlaster, ProMixerResetsToDefaultsAndPlainSbHasNone) {
  {
    Machine m(sb("sbpro"));
    outp(P + 4, 0x0E);
    outp(P + 5, 0x22);
    EXPECT_EQ(inp(P + 5), 0x22);
    // A write to mixer index 0 brings register 0Eh back to 00h.
    outp(P + 4, 0x00);
    outp(P + 5, 0x00);
    outp(P + 4, 0x0E);
    EXPECT_EQ(inp(P + 5), 0x00);
  }
  Machine m(sb("sb"));
  outp(P + 4, 0x0E);
  // The plain card has no mixer, and a read there gives FFh.
  EXPECT_EQ(inp(P + 5), 0xFF);
}

}  // namespace
}  // namespace vpc
