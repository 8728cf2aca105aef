// The Gravis UltraSound and Sound Blaster (Pro) drivers on the emulated cards: detection, the
// card state around a run, pitch, and the song's timeline in virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <set>

#include "modshow/player/mixer.h"
#include "modshow/player/sb_io.h"
#include "tests/modshow/devices/cardrun.h"
#include "tests/modshow/player/modfixture.h"

namespace {

using cardrun::CardRun;
using Env = std::vector<std::pair<std::string, std::string>>;

// Sample 1 a looped sine of 64 bytes a cycle, played at period 428 on channel 0 (left).
std::vector<std::uint8_t> sinemod() { return modfixture::sine_module(428, 64, 100); }

// Cycles per second of one channel: rises through +1000 after a fall below -1000 (the loop's
// four zeroed bytes make small clicks near zero).
double frequency(const std::vector<std::int16_t>& s, int ch, std::size_t from) {
  int n = 0;
  bool low = false;
  for (std::size_t i = from + ch; i < s.size(); i += 2) {
    if (s[i] < -1000) low = true;
    if (low && s[i] > 1000) {
      ++n;
      low = false;
    }
  }
  return n / ((s.size() - from) / 2 / 48000.0);
}

TEST(CardDetection, EachCardAtItsPortLineAndChannel) {
  struct Case {
    const char* card;
    Env env;
    bool usual_env;
    std::uint32_t dev;
    std::uint32_t port;  // gusport or sbport
    std::uint32_t line;
    std::uint8_t chan;
  };
  const Case cases[] = {
      // The usual environment of each card.
      {"gus,port=240", {}, true, modshow::kGus, 0x240, 0, 0},
      {"sb,port=220,irq=7,dma=1", {}, true, modshow::kSb, 0x220, 7, 1},
      {"sbpro,port=240,irq=10,dma=3", {}, true, modshow::kSbPro, 0x240, 10, 3},
      {"sb,port=220,irq=11,dma=0", {}, true, modshow::kSb, 0x220, 11, 0},
      {"sb,port=220,irq=2,dma=1", {}, true, modshow::kSb, 0x220, 9, 1},
      // No variables: the probes.
      {"gus,port=260", {}, false, modshow::kGus, 0x260, 0, 0},
      {"sb,port=230,irq=5,dma=3", {}, false, modshow::kSb, 0x230, 5, 3},
      {"sbpro,port=220,irq=7,dma=0", {}, false, modshow::kSbPro, 0x220, 7, 0},
      {"sb,port=260,irq=10,dma=1", {}, false, modshow::kSb, 0x260, 10, 1},
      // A wrong BLASTER falls through to the probe, which finds the card.
      {"sb,port=220,irq=7,dma=1", {{"BLASTER", "A240 I7 D1 T3"}}, true, modshow::kSb, 0x220, 7, 1},
      {"sb,port=220,irq=7,dma=1", {{"BLASTER", "A220 I5 D1 T3"}}, true, modshow::kSb, 0x220, 7, 1},
      {"sb,port=220,irq=7,dma=1", {{"BLASTER", "A220 I7 D3 T3"}}, true, modshow::kSb, 0x220, 7, 1},
      // ULTRASND naming an empty port: the probe finds the card.
      {"gus,port=220", {{"ULTRASND", "240,1,1,11,5"}}, true, modshow::kGus, 0x220, 0, 0},
  };
  for (const Case& c : cases) {
    CardRun r(c.card, c.env, c.usual_env);
    r.p->detectcard();
    SCOPED_TRACE(c.card);
    EXPECT_EQ(r.p->carddev, c.dev);
    if (c.dev == modshow::kGus) {
      EXPECT_EQ(r.p->card.gusport, c.port);
    } else {
      EXPECT_EQ(r.p->card.sbport, c.port);
      EXPECT_EQ(r.p->card.sbirqnum, c.line);
      EXPECT_EQ(r.p->card.dma.dmachan, c.chan);
    }
  }
}

TEST(CardDetection, CardsTheProbesCannotReachFallThroughToTheSpeaker) {
  struct Case {
    const char* card;
    Env env;
  };
  const Case cases[] = {
      {"gus,port=270", {}},                   // a port the probe does not try
      {"sb,port=220,irq=11,dma=1", {}},       // a line the probe does not try
      {"sb,port=270,irq=7,dma=1", {}},        // a port the probe does not try
      {"sb,port=220,irq=11,dma=1", {{"BLASTER", "A220 I7 D1"}}},  // wrong line; no probe of 11
      {"none", {{"BLASTER", "A220 I7 D1"}, {"ULTRASND", "240,1,1,11,5"}}},
  };
  for (const Case& c : cases) {
    CardRun r(c.card, c.env, false);
    r.p->detectcard();
    SCOPED_TRACE(c.card);
    EXPECT_EQ(r.p->carddev, modshow::kDac);
    EXPECT_EQ(r.p->card.dacport, 0u) << "the speaker";
  }
}

// Reads the GF1's global bytes and every voice register as the driver's save does.
std::vector<std::uint16_t> gf1state(std::uint16_t g) {
  std::vector<std::uint16_t> s;
  for (std::uint8_t r : {0x41, 0x45, 0x49, 0x4C, 0x8E}) {
    vpc::outp(g + 0x103, r);
    s.push_back(vpc::inp(g + 0x105));
  }
  for (int v = 0; v < 32; ++v) {
    vpc::outp(g + 0x102, static_cast<std::uint8_t>(v));
    for (std::uint8_t r = 0x80; r <= 0x8D; ++r) {
      vpc::outp(g + 0x103, r);
      s.push_back(vpc::inpw(g + 0x104));
    }
  }
  return s;
}

TEST(GusDriver, CardStateAfterStopEqualsStateBeforeStart) {
  CardRun r("gus,port=240");
  const std::uint16_t g = 0x240;
  // A state of someone else's: settings on a few voices and globals.
  for (int v : {0, 3, 17, 31}) {
    vpc::outp(g + 0x102, static_cast<std::uint8_t>(v));
    vpc::outp(g + 0x103, 0x01);
    vpc::outpw(g + 0x104, static_cast<std::uint16_t>(0x400 + v));
    vpc::outp(g + 0x103, 0x09);
    vpc::outpw(g + 0x104, static_cast<std::uint16_t>(0x8000 + v * 16));
    vpc::outp(g + 0x103, 0x0C);
    vpc::outp(g + 0x105, static_cast<std::uint8_t>(v & 15));
    vpc::outp(g + 0x103, 0x04);
    vpc::outpw(g + 0x104, static_cast<std::uint16_t>(v * 3));
  }
  vpc::outp(g + 0x103, 0x45);
  vpc::outp(g + 0x105, 0x04);
  vpc::outp(g + 0x103, 0x0E);
  vpc::outp(g + 0x105, 0xC0 | 19);
  const auto before = gf1state(g);
  ASSERT_TRUE(r.start(sinemod()));
  EXPECT_EQ(r.p->carddev, modshow::kGus);
  r.run(2 * vpc::kNsPerSecond);
  EXPECT_GT(r.ticks.size(), 90u);
  r.stop();
  EXPECT_EQ(gf1state(g), before);
  EXPECT_EQ(r.m->pit.channel0_divisor(), 65536u) << "the timer's usual rate";
}

TEST(CardDrivers, SineSampleAtTheDesignedPitch) {
  // Period 428: 7093790 / 856 = 8287 Hz sample rate, a 64-byte cycle: 129.5 Hz, as each device
  // steps it: the GF1 by its frequency control (from the rate constant 430000 for 44100 Hz; the
  // card ignores bit 0), the mixer by its step for a nominal 21504 Hz against the real 22222 Hz
  // (Sound Blaster) or 21739 pairs (Pro).
  const double gusstep = (modshow::gusfc(428, 14) & ~1) / 1024.0;
  const double mixstep = modshow::mixstep(428) / 1024.0;
  struct Case {
    const char* card;
    double tone;
  };
  const Case cases[] = {{"gus", gusstep * 44100 / 64},
                        {"sb", mixstep * (1e6 / 45) / 64},
                        {"sbpro", mixstep * (1e6 / 23 / 2) / 64}};
  for (const Case& c : cases) {
    ASSERT_NEAR(c.tone, 129.5, 129.5 * 0.04) << "within the designed factors";
    CardRun r(c.card);
    ASSERT_TRUE(r.start(sinemod()));
    r.run(4 * vpc::kNsPerSecond);
    const auto out = r.audio();
    // The last three seconds: well after the Sound Blaster's zeroed first half ring.
    const std::vector<std::int16_t> last(out.end() - 3 * 2 * 48000, out.end());
    const double f = frequency(last, 0, 0);
    if (const char* dir = std::getenv("CARDS_WAV_DIR")) {
      std::FILE* w = std::fopen((std::string(dir) + "/" + c.card + ".raw").c_str(), "wb");
      std::fwrite(out.data(), 2, out.size(), w);
      std::fclose(w);
    }
    EXPECT_NEAR(f, c.tone, 1.0) << c.card;
    r.stop();
  }
}

// The song's (order, row) timeline on each device against the player's own tick lengths: the
// GF1 ticks at the timer divisor's rate, the mixer devices every ticklen output bytes.
// Each tick lasts what its tempo asks for, on every card, over the show's module (tempo 125
// throughout) and over a fixture that changes the tempo mid-song, down to 64 and up to 255.
TEST(CardDrivers, TimelinesFollowTheTickLengths) {
  modfixture::Mod changes;
  changes.orders = {0, 1};
  changes.patterncount = 2;
  changes.note(0, 0, 0, 428, 1, 0, 0);
  changes.fx(0, 8, 1, 0xF, 64).fx(0, 24, 1, 0xF, 200).fx(1, 0, 1, 0xF, 255).fx(1, 40, 1, 0xF, 90);
  struct File {
    const char* what;
    std::vector<std::uint8_t> bytes;
    vpc::ns_t run;
    int rows;
  };
  const File files[] = {{"coplurd.mod", cardrun::coplurd(), 90 * vpc::kNsPerSecond, 200},
                        {"tempo changes", changes.bytes(), 30 * vpc::kNsPerSecond, 120}};
  ASSERT_GT(files[0].bytes.size(), 2000u);
  struct Case {
    const char* card;
    double tolerance;  // seconds: the mixer devices mix up to about half a ring ahead
  };
  const Case cases[] = {{"gus", 0.002}, {"sb", 0.25}, {"sbpro", 0.25}};
  for (const File& f : files) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.what) + " on " + c.card);
      CardRun r(c.card);
      ASSERT_TRUE(r.start(f.bytes));
      r.run(f.run);
      r.stop();
      ASSERT_GT(r.ticks.size(), 1000u);
      // Expected duration of each tick by its tempo.
      auto ticksecs = [&](int tempo) {
        if (std::string(c.card) == "gus") {
          bool halved = false;
          const double d = modshow::gusdivisorof(tempo, &halved);
          return d * (halved ? 2 : 1) * 12 / 14318180.0;
        }
        const double bytes = modshow::mixticklen(tempo);
        return std::string(c.card) == "sb" ? bytes * 45e-6 : 2 * bytes * 23e-6;
      };
      double expect = 0;
      double worst = 0;
      const double t0 = r.ticks[0].t / 1e9;
      int rows = 0;
      std::set<int> tempos;
      for (std::size_t i = 1; i < r.ticks.size(); ++i) {
        expect += ticksecs(r.ticks[i - 1].tempo);
        worst = std::max(worst, std::abs(r.ticks[i].t / 1e9 - t0 - expect));
        if (r.ticks[i].tick == 0) ++rows;
        tempos.insert(r.ticks[i].tempo);
      }
      EXPECT_LT(worst, c.tolerance);
      EXPECT_GT(rows, f.rows);
      if (f.bytes.size() < 5000) {
        EXPECT_EQ(tempos, (std::set<int>{64, 90, 125, 200, 255}));
      }
    }
  }
}

// The GF1's voice registers as the driver leaves them, read through the card's ports.
struct Gf1Voice {
  std::uint16_t g;
  int v;
  std::uint16_t reg(std::uint8_t r) const {
    vpc::outp(g + 0x102, static_cast<std::uint8_t>(v));
    vpc::outp(g + 0x103, r);
    return vpc::inpw(g + 0x104);
  }
  std::uint8_t control() const { return static_cast<std::uint8_t>(reg(0x80) >> 8); }
  std::uint32_t address(std::uint8_t r) const {
    return (static_cast<std::uint32_t>(reg(r)) << 7) | (reg(static_cast<std::uint8_t>(r + 1)) >> 9);
  }
};

std::uint8_t gf1global(std::uint16_t g, std::uint8_t r) {
  vpc::outp(g + 0x103, r);
  return vpc::inp(g + 0x105);
}

TEST(GusDriver, TablesByTheirRules) {
  const std::pair<int, std::uint16_t> vol[] = {{0, 0x0000}, {1, 0x9000},  {2, 0xA000},
                                               {3, 0xA800}, {4, 0xB000},  {8, 0xC000},
                                               {16, 0xD000}, {32, 0xE000}, {33, 0xE080},
                                               {48, 0xE800}, {64, 0xF000}};
  for (auto [v, want] : vol) EXPECT_EQ(modshow::gusvoltab[v], want) << "volume " << v;
  // Frequency control by period and voice count: the rate constant 430000 at 14 voices,
  // 180000 at 32, the quotient rounded.
  const std::tuple<int, int, std::uint16_t> fc[] = {
      {428, 14, 193}, {428, 32, 460}, {108, 14, 764}, {907, 14, 91}, {428, 28, 395},
      // Past the table's ends the same rule holds, up to the register's largest value.
      {54, 14, 1528}, {1814, 14, 45}, {1, 14, 0xFFFF}};
  for (auto [period, voices, want] : fc)
    EXPECT_EQ(modshow::gusfc(period, voices), want) << period << " at " << voices << " voices";
  // Timer divisors: halved (every second interrupt ticks) from tempo 45 down.
  const std::tuple<int, std::uint32_t, bool> div[] = {
      {125, 23863, false}, {46, 64846, false}, {45, 33143, true}, {32, 46608, true}};
  for (auto [tempo, want, half] : div) {
    bool halved = !half;
    EXPECT_EQ(modshow::gusdivisorof(tempo, &halved), want) << "tempo " << tempo;
    EXPECT_EQ(halved, half) << "tempo " << tempo;
  }
}

// A tick whose output period lies past the table's 108..907 (a slide's borrow into the high
// bits, a vibrato at the table's end): the voice's frequency control comes from the same rule
// as the table, not from the table's nearest end.
TEST(GusDriver, PeriodsPastTheTableTakeTheFrequencyRule) {
  static std::uint16_t forced = 0;
  static modshow::CardOps driver;
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {
      {428, 193}, {107, 771}, {50, 1650}, {0x1F00, 10}, {1814, 45}, {1, 0xFFFF}};
  for (auto [period, want] : cases) {
    SCOPED_TRACE(period);
    CardRun r("gus,port=240");
    ASSERT_TRUE(r.start(sinemod()));
    ASSERT_EQ(r.p->carddev, modshow::kGus);
    r.run(vpc::kNsPerSecond / 5);  // the note has started
    // From now on every tick hands channel 0 to the driver with that output period.
    forced = period;
    driver = r.inner;
    r.inner.cardupdate = [](void* ctx, modshow::Player& pl) {
      pl.chan[0].outperiod = forced;
      driver.cardupdate(ctx, pl);
    };
    const std::size_t ticks = r.ticks.size();
    r.run(vpc::kNsPerSecond / 20);
    ASSERT_GT(r.ticks.size(), ticks);
    EXPECT_EQ(modshow::gusfc(period, 14), want);
    EXPECT_EQ((Gf1Voice{0x240, 3}.reg(0x81)), want) << "channel 0 on voice 3";
    r.stop();
  }
}

TEST(GusDriver, UploadLayoutAndVoicesOfTheChannels) {
  modfixture::Mod mod;
  mod.samples[0] = modfixture::Sample{500, 0, 64, 0, 1};   // 1000 bytes, one-shot
  mod.samples[1] = modfixture::Sample{32, 0, 64, 8, 16};   // 64 bytes, looped from 16
  mod.note(0, 0, 0, 428, 1, 0, 0);
  mod.note(0, 0, 1, 214, 2, 0xC, 0);  // volume 0
  CardRun r("gus,port=240");
  const std::uint16_t g = 0x240;
  // A frequency left on voice 1 by someone else: channel 2 plays nothing, so it stays.
  vpc::outp(g + 0x102, 1);
  vpc::outp(g + 0x103, 0x01);
  vpc::outpw(g + 0x104, 0x1234);
  ASSERT_TRUE(r.start(mod.bytes()));
  ASSERT_EQ(r.p->carddev, modshow::kGus);
  EXPECT_EQ(r.p->sampletab[0], 0u);
  EXPECT_EQ(r.p->sampletab[1], 1002u) << "two guard bytes after the first sample";
  // The empty slots 3-31 take their two guard bytes each.
  EXPECT_EQ(r.p->sampletab[2], 1068u);
  EXPECT_EQ(r.devices.gus.gusnext, 1068u + 29u * 2u);
  EXPECT_EQ(r.p->fctab[428], 193u) << "14 voices";
  EXPECT_EQ(gf1global(g, 0x8E), 0xC0 | 13);
  // The sample's bytes (the first four zeroed) and the last one twice more.
  const std::uint8_t last = static_cast<std::uint8_t>(999);
  for (std::uint32_t a : {998u, 999u, 1000u, 1001u})
    EXPECT_EQ(modshow::guspeek(r.devices.gus, a), a == 998 ? static_cast<std::uint8_t>(998) : last)
        << a;
  EXPECT_EQ(modshow::guspeek(r.devices.gus, 2), 0);
  EXPECT_EQ(modshow::guspeek(r.devices.gus, 1002 + 4), 16 + 4);
  // Row 0 comes with the sixth tick, 120 ms after the start.
  r.run(vpc::kNsPerSecond * 15 / 100);
  ASSERT_FALSE(r.ticks.empty());

  // Channel 0 on voice 3: once from 0 to 1000, full volume, pan 5.
  const Gf1Voice v3{g, 3}, v2{g, 2}, v1{g, 1}, v0{g, 0};
  EXPECT_EQ(v3.control() & 0x0B, 0x00) << "playing once";
  EXPECT_EQ(v3.address(0x82), 0u);
  EXPECT_EQ(v3.address(0x84), 1000u);
  EXPECT_EQ(v3.reg(0x81), 193u);
  EXPECT_EQ(v3.reg(0x89), 0xF000u);
  EXPECT_EQ(v3.reg(0x8C) >> 8, 5);
  // Channel 1 on voice 2: looped from 1002 + 16 to 1002 + 16 + 32, silent, pan 10.
  EXPECT_EQ(v2.control() & 0x0B, 0x08) << "playing looped";
  EXPECT_EQ(v2.address(0x82), 1018u);
  EXPECT_EQ(v2.address(0x84), 1050u);
  EXPECT_EQ(v2.reg(0x81), r.p->fctab[214]);
  EXPECT_EQ(v2.reg(0x89), 0x0000u);
  EXPECT_EQ(v2.reg(0x8C) >> 8, 10);
  // Channels 2 and 3 (voices 1 and 0) have no note: stopped, silent, the frequency untouched.
  EXPECT_EQ(v1.control() & 0x01, 0x01);
  EXPECT_EQ(v1.reg(0x81), 0x1234u);
  EXPECT_EQ(v1.reg(0x8C) >> 8, 10);
  EXPECT_EQ(v0.reg(0x89), 0x0000u);
  EXPECT_EQ(v0.reg(0x8C) >> 8, 5);
  // Voices past the channels stay as the mute left them.
  for (int v : {4, 13, 31}) {
    const Gf1Voice vv{g, v};
    EXPECT_EQ(vv.control() & 0x03, 0x03) << v;
    EXPECT_EQ(vv.reg(0x8C) >> 8, 7) << v;
  }
  r.stop();
}

// Card memory comes in 256 KB banks: the probe finds what is fitted, and a module whose samples
// (with their guard bytes) need more is refused with the card's state given back.
TEST(GusDriver, ModuleLargerThanCardMemoryIsRefused) {
  modfixture::Mod mod;
  for (int n = 0; n < 3; ++n) mod.samples[n] = modfixture::Sample{45000, 0, 64, 0, 1};
  mod.note(0, 0, 0, 428, 1, 0, 0);
  std::vector<std::uint8_t> file = mod.bytes();
  file.resize(file.size() + 3 * 90000, 0x11);  // 270000 sample bytes
  for (const auto& [card, kb, fits] : {std::tuple{"gus,dram=256", 256u, false},
                                       std::tuple{"gus,dram=512", 512u, true}}) {
    CardRun r(card);
    const std::uint16_t g = 0x240;
    const std::uint8_t before = gf1global(g, 0x8E);
    EXPECT_EQ(r.start(file), fits) << card;
    if (fits) {
      EXPECT_EQ(r.devices.gus.gusmem, kb * 1024) << card;
      EXPECT_EQ(r.p->sampletab[2], 2u * 90002u) << card;
      r.stop();
    } else {
      EXPECT_EQ(r.p->carddev, modshow::kNoCard) << card;
      EXPECT_EQ(gf1global(g, 0x8E), before) << "the card's registers are given back";
    }
  }
}

TEST(GusDriver, ThirtyTwoChannelsUseAllVoices) {
  modfixture::Mod mod;
  mod.sig = "32CH";
  mod.channels = 32;
  mod.note(0, 0, 31, 428, 1, 0, 0);
  CardRun r("gus,port=240");
  ASSERT_TRUE(r.start(mod.bytes()));
  EXPECT_EQ(r.devices.gus.gusvoices, 32u);
  EXPECT_EQ(gf1global(0x240, 0x8E), 0xC0 | 31);
  EXPECT_EQ(r.p->fctab[428], 460u) << "the rate constant 180000";
  r.run(vpc::kNsPerSecond * 15 / 100);
  // Channel 31 on voice 0: started once (it has played its 128 bytes by now).
  const Gf1Voice v0{0x240, 0};
  EXPECT_EQ(v0.control() & 0x0A, 0x00);
  EXPECT_EQ(v0.address(0x84), 128u);
  EXPECT_EQ(v0.reg(0x81), 460u);
  EXPECT_EQ(Gf1Voice({0x240, 31}).reg(0x81), 0u) << "channel 0 plays nothing";
  r.stop();
}

// The timer at the tempo's rate, halved below tempo 46 with a tick every second interrupt, and
// the system's 18.2 Hz tick kept by chaining.
TEST(GusDriver, TimerRateHalvingAndChaining) {
  struct Case {
    int tempo;
    std::uint32_t divisor;  // as programmed
    int per_tick;           // interrupts per player tick
  };
  const Case cases[] = {{125, 23863, 1}, {46, 64846, 1}, {45, 33143, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    modfixture::Mod mod;
    mod.fx(0, 0, 0, 0xF, c.tempo);
    CardRun r("gus,port=240");
    ASSERT_TRUE(r.start(mod.bytes()));
    r.run(vpc::kNsPerSecond / 4);
    EXPECT_EQ(r.m->pit.channel0_divisor(), c.divisor);
    EXPECT_EQ(r.devices.gus.gushalf, c.per_tick == 2 ? 1 : 0);
    const std::size_t from = r.ticks.size();
    const std::uint32_t bios0 = r.m->mem.read32(vpc::Memory::kTickCount);
    r.run(4 * vpc::kNsPerSecond);
    const double want = c.divisor * c.per_tick / (14318180.0 / 12) * 1e9;
    for (std::size_t i = from + 1; i < r.ticks.size(); ++i)
      ASSERT_NEAR(double(r.ticks[i].t - r.ticks[i - 1].t), want, 20000.0) << i;
    EXPECT_NEAR(double(r.ticks.size() - from), 4e9 / want, 1.0);
    const std::uint32_t bios = r.m->mem.read32(vpc::Memory::kTickCount) - bios0;
    EXPECT_NEAR(bios, 4 * 1193182.0 / 65536, 1.0);
    r.stop();
    EXPECT_EQ(r.m->pit.channel0_divisor(), 65536u);
  }
}

// The Sound Blaster on a slave line: vector 72h, EOIs to both controllers so that the card's
// interrupt restarts every 65536-byte transfer, the timer at 204.8 Hz chaining to the system's
// 18.2 Hz, and the stop giving back what the start changed.
TEST(SbDriver, SlaveLineStartStopAndRestartedTransfers) {
  CardRun r("sb,port=220,irq=10,dma=1");
  // Someone else's masks: the cascade and line 10 masked.
  vpc::outp(0x21, static_cast<std::uint8_t>(vpc::inp(0x21) | 0x04));
  vpc::outp(0xA1, static_cast<std::uint8_t>(vpc::inp(0xA1) | 0x04));
  const vpc::FarPtr timer0 = r.m->cpu.vector(0x08), card0 = r.m->cpu.vector(0x72);
  ASSERT_TRUE(r.start(sinemod()));
  ASSERT_EQ(r.p->carddev, modshow::kSb);
  EXPECT_EQ(r.devices.sb.sbvector, 0x72u);
  EXPECT_EQ(r.m->pic.imr(0) & 0x04, 0) << "the cascade unmasked";
  EXPECT_EQ(r.m->pic.imr(1) & 0x04, 0) << "line 10 unmasked";
  EXPECT_EQ(r.m->pit.channel0_divisor(), 5826u);
  EXPECT_EQ(r.devices.sb.mixer.ticklen, 441u);
  const std::uint32_t bios0 = r.m->mem.read32(vpc::Memory::kTickCount);
  // Three transfers of 65536 bytes at 22222 Hz: 8.85 s.
  r.run(9 * vpc::kNsPerSecond);
  const double played = 9 * 1e6 / 45;
  EXPECT_NEAR(double(r.ticks.size()), (played - 3896) / 441, 4.0);
  int last = 0;
  for (const auto& t : r.ticks) last += t.t > r.m->now() - vpc::kNsPerSecond;
  EXPECT_NEAR(last, 1e6 / 45 / 441, 6) << "still ticking in the third transfer";
  const std::uint32_t bios = r.m->mem.read32(vpc::Memory::kTickCount) - bios0;
  EXPECT_NEAR(bios, 9 * 1193182.0 / 65536, 1.0);
  r.stop();
  EXPECT_EQ(r.m->pic.imr(1) & 0x04, 0x04) << "line 10 masked again";
  EXPECT_EQ(r.m->pic.imr(0) & 0x04, 0) << "the cascade as it was at the stop";
  EXPECT_TRUE(r.m->dma.masked(1));
  EXPECT_EQ(r.m->pit.channel0_divisor(), 65536u);
  EXPECT_EQ(r.m->cpu.vector(0x08), timer0);
  EXPECT_EQ(r.m->cpu.vector(0x72), card0);
  const std::size_t ticks = r.ticks.size();
  r.run(vpc::kNsPerSecond / 2);
  EXPECT_EQ(r.ticks.size(), ticks) << "no player tick after the stop";
}

// Until the first fill the cards play the cleared ring, bytes of 00h: the lowest level there
// is. The line output is AC-coupled, so that level fades within milliseconds instead of
// standing in the sound as a full-scale offset.
TEST(SbDriver, LineOutputIsAcCoupled) {
  for (const char* card : {"sb", "sbpro"}) {
    CardRun r(card);
    ASSERT_TRUE(r.start(sinemod())) << card;
    r.run(vpc::kNsPerSecond / 5);
    const std::vector<std::int16_t> s = r.audio();
    ASSERT_GT(s.size(), 2u * 9600) << card;
    double sum = 0;
    for (std::size_t i = 2 * 2400; i < 2 * 8000; ++i) sum += s[i];  // 50 to 167 ms
    EXPECT_LT(std::abs(sum / (2 * 5600)), 0.02 * 32768) << card;
  }
}

// The first fill comes when the play position nears the ring's upper half, where writing
// starts (1001h): the bytes before it play as the cleared ring. On the Pro the first block's
// interrupt brings the first tick.
TEST(SbDriver, FirstFillAndFirstTick) {
  {
    CardRun r("sb");
    ASSERT_TRUE(r.start(sinemod()));
    const vpc::ns_t t0 = r.m->now();
    r.run(vpc::kNsPerSecond / 5);
    ASSERT_FALSE(r.ticks.empty());
    // 3896 bytes played (count below 4296) at 45 us, seen by the next 204.8 Hz interrupt.
    const double first = double(r.ticks[0].t - t0);
    EXPECT_GE(first, 3896 * 45e3 - 50e3);
    EXPECT_LE(first, 3896 * 45e3 + 1e9 / 204.8 + 50e3);
    const auto ring = vpc::mem(r.p->card.dmaring, modshow::kRingBytes);
    for (std::size_t i = 0; i < 0x1001; ++i) ASSERT_EQ(ring[i], 0) << i;
    EXPECT_NE(ring[0x1001], 0);
    r.stop();
  }
  {
    CardRun r("sbpro");
    ASSERT_TRUE(r.start(sinemod()));
    const vpc::ns_t t0 = r.m->now();
    r.run(vpc::kNsPerSecond / 10);
    ASSERT_FALSE(r.ticks.empty());
    EXPECT_NEAR(double(r.ticks[0].t - t0), 256 * 23e3, 100e3);
    EXPECT_EQ(r.devices.sb.mixer.ticklen, 882u);
    r.stop();
  }
}

// The Pro: stereo on and the filter off in the mixer, kept after the stop; the stop ends the
// high-speed mode with a DSP reset, masks the channel and the line.
TEST(SbDriver, ProMixerBitsAndStop) {
  CardRun r("sbpro,port=220,irq=5,dma=1");
  ASSERT_TRUE(r.start(sinemod()));
  ASSERT_EQ(r.p->carddev, modshow::kSbPro);
  auto mixer0e = [] {
    vpc::outp(0x224, 0x0E);
    return vpc::inp(0x225);
  };
  EXPECT_EQ(mixer0e() & 0x22, 0x22);
  r.run(vpc::kNsPerSecond);
  EXPECT_NEAR(double(r.ticks.size()), 1e9 / (882 * 23e3), 2.0);
  r.stop();
  EXPECT_EQ(mixer0e() & 0x22, 0x22);
  EXPECT_TRUE(r.m->dma.masked(1));
  EXPECT_EQ(r.m->pic.imr(0) & 0x20, 0x20);
  // The DSP takes commands again: it answers its version.
  modshow::dspwrite(0x220, 0xE1);
  int polls = 0;
  while (!(vpc::inp(0x22E) & 0x80) && ++polls < 1000) {
  }
  EXPECT_EQ(vpc::inp(0x22A), 3);
}

// A handler that finds the fill still running (the guard set) only acknowledges, sends its EOI
// and chains: no tick, but the interrupts keep coming.
TEST(SbDriver, GuardedHandlersOnlyAcknowledge) {
  for (const char* card : {"sb", "sbpro"}) {
    SCOPED_TRACE(card);
    CardRun r(card);
    ASSERT_TRUE(r.start(sinemod()));
    r.devices.sb.sbguard = 1;
    const std::uint32_t bios0 = r.m->mem.read32(vpc::Memory::kTickCount);
    r.run(vpc::kNsPerSecond);
    EXPECT_TRUE(r.ticks.empty());
    EXPECT_NEAR(r.m->mem.read32(vpc::Memory::kTickCount) - bios0, 18.2, 1.0);
    // Released, the fills and ticks resume: the interrupts were acknowledged all along.
    r.devices.sb.sbguard = 0;
    r.run(vpc::kNsPerSecond / 2);
    EXPECT_FALSE(r.ticks.empty());
    r.stop();
  }
}

TEST(SbDriver, DspResetWhereNothingAnswersGivesUpAfter200Polls) {
  CardRun r("sb,port=220");
  vpc::cli();
  const vpc::ns_t t0 = r.m->now();
  EXPECT_FALSE(modshow::dspreset(0x240));
  // 1 to the reset port, four reads, 0, then 200 polls: the open bus reads FFh, so each poll
  // also reads the data port.
  EXPECT_EQ(r.m->now() - t0, (1 + 4 + 1 + 2 * 200) * r.m->costs.port_io);
  EXPECT_TRUE(modshow::dspreset(0x220));
  vpc::sti();
}

}  // namespace
