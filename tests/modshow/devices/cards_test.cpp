// The Gravis UltraSound and Sound Blaster (Pro) drivers on the emulated cards: detection, the
// card state around a run, pitch, and the song's timeline in virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "modshow/player/mixer.h"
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
TEST(CardDrivers, CoplurdTimelineFollowsTheTickLengths) {
  const auto file = cardrun::coplurd();
  ASSERT_GT(file.size(), 2000u);
  struct Case {
    const char* card;
    double tolerance;  // seconds: the mixer devices mix up to about half a ring ahead
  };
  const Case cases[] = {{"gus", 0.002}, {"sb", 0.25}, {"sbpro", 0.25}};
  for (const Case& c : cases) {
    CardRun r(c.card);
    ASSERT_TRUE(r.start(file));
    r.run(90 * vpc::kNsPerSecond);
    r.stop();
    ASSERT_GT(r.ticks.size(), 1000u) << c.card;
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
    for (std::size_t i = 1; i < r.ticks.size(); ++i) {
      expect += ticksecs(r.ticks[i - 1].tempo);
      worst = std::max(worst, std::abs(r.ticks[i].t / 1e9 - t0 - expect));
      if (r.ticks[i].tick == 0) ++rows;
    }
    EXPECT_LT(worst, c.tolerance) << c.card;
    EXPECT_GT(rows, 200) << c.card;
  }
}

}  // namespace
