// The DAC and PC-speaker driver on a virtual PC: the pitch of a sine sample as heard, the
// output clock that paces the player, the system timer kept at 18.2 Hz by chaining, and what
// the driver gives back when it stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>

#include "modshow/player/devices.h"
#include "modshow/player/player.h"
#include "modshow/player/startplay.h"
#include "tests/modshow/player/modfixture.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

constexpr double kOutputRate = 1193182.0 / kDacDivisor;  // bytes per second

// Sample 1 a looped sine of 16 bytes a cycle, played at period 214 on channel 0.
std::vector<std::uint8_t> sinemod() { return modfixture::sine_module(214, 16, 120); }

// The start of the music through startplay, with the module and the buffers in the machine.
class Host : public PlayHost {
 public:
  explicit Host(std::vector<std::uint8_t> file) : file_(std::move(file)) {}
  std::span<std::uint8_t> loadmodule(std::uint32_t& addr, std::uint32_t& filelen) override {
    filelen = static_cast<std::uint32_t>(file_.size());
    addr = vpc::pc().mem.ext_alloc(filelen + kModSpare)->linear;
    const auto buf = vpc::mem(addr, filelen + kModSpare);
    std::memcpy(buf.data(), file_.data(), file_.size());
    return buf;
  }
  std::uint32_t convalloc() override {
    return static_cast<std::uint32_t>(*vpc::pc().mem.dos_alloc(kConvBlockSize / 16)) << 4;
  }
  std::uint32_t getmem(std::uint32_t size) override {
    return vpc::pc().mem.ext_alloc(size)->linear;
  }

 private:
  std::vector<std::uint8_t> file_;
};

struct Playing {
  using Env = std::vector<std::pair<std::string, std::string>>;
  explicit Playing(const std::string& card, Env env = {},
                   std::vector<std::uint8_t> module = sinemod()) {
    vpc::MachineConfig cfg;
    cfg.settings["card"] = card;
    cfg.environment = std::move(env);
    m = std::make_unique<vpc::Machine>(cfg);
    plugdevices(p, devs);
    self = this;
    Host host(std::move(module));
    playbuffers bufs;
    started = startplay(p, host, bufs);
    // Count the ticks at the device's update, then pass them on.
    inner = p.cardops[kDac];
    p.cardops[kDac].cardupdate = [](void*, Player& pl) {
      ++self->ticks;
      self->inner.cardupdate(self->inner.ctx, pl);
    };
  }
  ~Playing() { self = nullptr; }

  void run(vpc::ns_t t) {
    const vpc::ns_t end = m->now() + t;
    while (m->now() < end) m->spend(std::min<vpc::ns_t>(vpc::kNsPerMs, end - m->now()));
  }
  std::vector<std::int16_t> audio() {
    std::vector<std::int16_t> out;
    m->audio.pull_until(m->now(), out);
    return out;
  }

  std::unique_ptr<vpc::Machine> m;
  Player p;
  sounddevices devs;
  CardOps inner;
  bool started = false;
  int ticks = 0;
  static inline Playing* self = nullptr;
};

// The frequency (0.5 Hz steps) of the strongest component between lo and hi in the left
// channel of `s` from frame `from` on.
double peak(const std::vector<std::int16_t>& s, std::size_t from, double lo, double hi) {
  const std::size_t n = s.size() / 2 - from;
  double best = 0, bestf = 0;
  for (double f = lo; f <= hi; f += 0.5) {
    // Goertzel: the power of the one DFT bin at f.
    const double w = 2 * std::cos(2 * std::numbers::pi * f / 48000);
    double a = 0, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double x = s[2 * (from + i)] + w * a - b;
      b = a;
      a = x;
    }
    const double power = a * a + b * b - w * a * b;
    if (power > best) {
      best = power;
      bestf = f;
    }
  }
  return bestf;
}

// The share of the RMS of the left channel's last 32768 frames that lies above `hz`.
double rms_share_above(const std::vector<std::int16_t>& s, double hz) {
  constexpr std::size_t n = 32768;
  std::vector<std::complex<double>> a(n);
  const std::size_t from = s.size() / 2 - n;
  for (std::size_t i = 0; i < n; ++i) a[i] = s[2 * (from + i)];
  // Radix-2 FFT in place.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi / double(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
        const auto u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  double all = 0, high = 0;
  for (std::size_t k = 1; k < n / 2; ++k) {
    const double p = std::norm(a[k]);
    all += p;
    if (double(k) * 48000 / n >= hz) high += p;
  }
  return std::sqrt(high / all);
}

TEST(DacDriver, SinePitchOnDacAndSpeaker) {
  // Period 214: step 789/1024 sample per output byte, at 22096 bytes a second; the steps are
  // built for 21504 bytes a second, so everything plays 2.75% sharp by design.
  const double designed = kOutputRate * mixstep(214) / 1024.0 / 16;
  const double nominal = 7093790.0 / 214 / 2 / 16;
  ASSERT_GT(designed - nominal, 20.0) << "the two pitches are told apart";
  for (const char* card : {"dac", "speaker"}) {
    Playing r(card);
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.p.carddev, kDac) << card;
    r.run(3 * vpc::kNsPerSecond / 2);
    const auto s = r.audio();
    const double f = peak(s, 48000 / 2, 900, 1200);  // the last second
    EXPECT_NEAR(f, designed, 1.5) << card;
    // The speaker's 22 kHz pulse carrier is mostly filtered out by the cone: what is heard is
    // the music the pulse widths carry.
    const double carrier = rms_share_above(s, 19000);
    EXPECT_LT(carrier, 0.25) << card;
  }
}

TEST(DacDriver, OutputClockPacesThePlayer) {
  Playing r("dac,port=3BC,lpt=2", {{"DAC", "3BC"}});
  ASSERT_EQ(r.p.card.dacport, 0x3BCu);
  EXPECT_EQ(r.m->pit.channel0_divisor(), kDacDivisor);
  EXPECT_EQ(r.devs.dac.mix.ticklen, 441u) << "the tick length is set at the start";
  const std::uint32_t bios0 = r.m->mem.read32(vpc::Memory::kTickCount);
  // The first fill comes 256 bytes after the start; from then on a tick every 441 bytes.
  r.run(4 * vpc::kNsPerSecond);
  const double expect = (4 * kOutputRate - 256) / 441;
  EXPECT_NEAR(r.ticks, expect, 2.0);
  // The system's 18.2 Hz tick goes on through the saved handler.
  const std::uint32_t bios = r.m->mem.read32(vpc::Memory::kTickCount) - bios0;
  EXPECT_NEAR(bios, 4 * 1193182.0 / 65536, 1.0);
  EXPECT_NE(vpc::inp(0x3BC), 0x00) << "the DAC latch follows the music";

  const vpc::FarPtr own = r.m->cpu.vector(0x08);
  stopplay(r.p);
  EXPECT_EQ(vpc::inp(0x3BC), 0x00) << "at rest";
  EXPECT_EQ(r.m->pit.channel0_divisor(), 65536u);
  EXPECT_NE(r.m->cpu.vector(0x08), own) << "the saved timer handler is back";
  const int ticks = r.ticks;
  const std::uint32_t b1 = r.m->mem.read32(vpc::Memory::kTickCount);
  r.run(vpc::kNsPerSecond);
  EXPECT_EQ(r.ticks, ticks) << "no player tick after the stop";
  EXPECT_NEAR(r.m->mem.read32(vpc::Memory::kTickCount) - b1, 18.2, 1.0);
}

// At tempo 255 a tick lasts 216 output bytes, less than a 256-byte block: a block's fill runs
// as many ticks as it needs, so the ticks keep their designed rate and the writer its lead.
TEST(DacDriver, FastTempoKeepsTheTickRateAndTheLead) {
  std::vector<std::uint8_t> file = sinemod();
  file[1084 + 1 * 4 + 2] = 0x0F;  // row 0, channel 1: set tempo 255
  file[1084 + 1 * 4 + 3] = 0xFF;
  for (const char* card : {"dac", "speaker"}) {
    Playing r(card, {}, file);
    ASSERT_TRUE(r.started) << card;
    r.run(vpc::kNsPerSecond / 4);  // the first row is read on the sixth tick
    ASSERT_EQ(r.devs.dac.mix.ticklen, 216u) << card;
    const int ticks0 = r.ticks;
    r.run(4 * vpc::kNsPerSecond);
    EXPECT_NEAR(r.ticks - ticks0, 4 * kOutputRate / 216, 3.0) << card;
    // The writer started 3840 bytes ahead of the byte being sent and stays within a block of it.
    const std::uint32_t lead = (r.devs.dac.mix.ringwrite + kRingBytes - r.devs.dac.dacread) % kRingBytes;
    EXPECT_GE(lead, 3840u - kBlockBytes) << card;
    EXPECT_LE(lead, 3840u + kBlockBytes) << card;
  }
}

TEST(DacDriver, SpeakerGateAndPulseWidths) {
  EXPECT_EQ(spktab[0x00], 1);
  EXPECT_EQ(spktab[0x80], 28);
  EXPECT_EQ(spktab[0xFF], 54);
  for (int i = 1; i < 256; ++i) ASSERT_GE(spktab[i], spktab[i - 1]) << i;

  Playing r("speaker");
  ASSERT_EQ(r.p.card.dacport, 0u);
  EXPECT_EQ(vpc::inp(0x61) & 0x03, 0x03) << "gate and speaker data on";
  r.run(vpc::kNsPerSecond / 2);
  EXPECT_GT(r.ticks, 15);
  stopplay(r.p);
  EXPECT_EQ(vpc::inp(0x61) & 0x03, 0x00);
  EXPECT_EQ(r.m->pit.channel0_divisor(), 65536u);
}

// The timer handler driven one interrupt at a time: the system timer's line is masked at the
// controller, so only the test calls dactimer; the DAC's latch at 378h shows each byte sent.
TEST(DacDriver, HandlerRingPositionsGuardAndChaining) {
  vpc::MachineConfig cfg;
  cfg.settings["card"] = "dac";
  vpc::Machine m(cfg);
  Player p;
  sounddevices devs;
  plugdevices(p, devs);
  const std::vector<std::uint8_t> file = sinemod();
  const auto len = static_cast<std::uint32_t>(file.size());
  const std::uint32_t modaddr = m.mem.ext_alloc(len + kModSpare)->linear;
  const auto buf = vpc::mem(modaddr, len + kModSpare);
  std::memcpy(buf.data(), file.data(), len);
  p.card.dmaring = placering(static_cast<std::uint32_t>(*m.mem.dos_alloc(kConvBlockSize / 16)) << 4);
  p.card.voltab = m.mem.ext_alloc(kVoltabSize)->linear;
  vpc::outp(0x21, static_cast<std::uint8_t>(vpc::inp(0x21) | 0x01));
  ASSERT_TRUE(p.startmod(buf, len, modaddr));
  ASSERT_EQ(p.card.dacport, 0x378u);

  dacdriver& d = devs.dac;
  const std::span<const std::uint8_t> ring = vpc::mem(p.card.dmaring, kRingBytes);
  EXPECT_EQ(d.dacread, 0x1000u);
  EXPECT_EQ(d.mix.ringwrite, 0u);
  EXPECT_EQ(d.mix.tickleft, 0u);
  EXPECT_EQ(d.mix.ticklen, 441u);
  const std::uint32_t bios0 = m.mem.read32(vpc::Memory::kTickCount);
  std::uint32_t sent = 0;  // interrupts so far
  // One interrupt: the byte it sent; the saved timer handler runs once per 65536 timer counts.
  auto interrupt = [&] {
    dactimer(&d);
    ++sent;
    EXPECT_EQ(d.dacacc, static_cast<std::uint16_t>(sent * kDacDivisor));
    EXPECT_EQ(m.mem.read32(vpc::Memory::kTickCount) - bios0, sent * kDacDivisor / 65536);
    return vpc::inp(0x378);
  };

  // Up to 1100h the cleared ring is sent; there the first fill runs a tick and mixes 0-255.
  for (int i = 0; i < 255; ++i) ASSERT_EQ(interrupt(), 0x00) << i;
  EXPECT_EQ(d.mix.ringwrite, 0u) << "no fill before the boundary at 1100h";
  EXPECT_EQ(interrupt(), 0x00);
  EXPECT_EQ(d.dacread, 0x1100u);
  EXPECT_EQ(d.mix.ringwrite, 256u);
  EXPECT_EQ(d.mix.tickleft, 441u - 256u);

  // A boundary reached while a fill is still running sends its byte and fills nothing; the
  // block is filled one boundary later, 256 bytes behind.
  for (int i = 0; i < 255; ++i) interrupt();
  d.dacguard = 1;
  interrupt();
  EXPECT_EQ(d.dacread, 0x1200u);
  EXPECT_EQ(d.mix.ringwrite, 256u);
  EXPECT_EQ(d.dacguard, 1) << "left to the fill that is running";
  d.dacguard = 0;
  for (int i = 0; i < 256; ++i) interrupt();
  EXPECT_EQ(d.mix.ringwrite, 512u) << "rest of the tick (185), a new tick, 71 to the boundary";
  EXPECT_EQ(d.mix.tickleft, 441u - 71u);

  // What was mixed from 1100h on is sent when the read position comes round to 0, 3840 bytes
  // after its block was mixed: the mixing never overtakes the bytes still to be sent.
  while (d.dacread != kRingBytes - 1) interrupt();
  const std::uint32_t mixed = d.mix.ringwrite;
  EXPECT_EQ(mixed, (kRingBytes - 0x1100u) - 256u) << "one block behind after the guarded one";
  const std::vector<std::uint8_t> ahead(ring.begin(), ring.begin() + mixed);
  EXPECT_GT(std::count_if(ahead.begin(), ahead.end(), [](std::uint8_t b) { return b > 0x90; }),
            100) << "the sine was mixed";
  for (std::uint32_t i = 0; i < mixed; ++i) ASSERT_EQ(interrupt(), ahead[i]) << i;
  EXPECT_EQ(sent, kRingBytes - 0x1000u - 1u + mixed);
  EXPECT_EQ(m.mem.read32(vpc::Memory::kTickCount) - bios0, sent * kDacDivisor / 65536);
}

}  // namespace
}  // namespace modshow
