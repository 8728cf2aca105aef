// The printer-port DAC and the PC speaker as heard on the audio bus, and the card profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vpc/machine/sound_cards.h"
#include "vpc/pc.h"

namespace vpc {
namespace {

// Rising zero crossings of the left channel per second.
double frequency(const std::vector<std::int16_t>& stereo, double seconds) {
  int crossings = 0;
  for (std::size_t i = 2; i < stereo.size(); i += 2)
    if (stereo[i - 2] < 0 && stereo[i] >= 0) ++crossings;
  return crossings / seconds;
}

double rms(const std::vector<std::int16_t>& stereo) {
  double sum = 0;
  for (std::size_t i = 0; i < stereo.size(); i += 2) sum += double(stereo[i]) * stereo[i];
  return std::sqrt(sum / (stereo.size() / 2));
}

TEST(LptDac, LatchWritesBecomeTheWaveform) {
  MachineConfig cfg;
  cfg.settings["card"] = "dac,port=3BC,lpt=2";
  Machine m(cfg);
  EXPECT_EQ(m.mem.read16(Memory::kLptTable + 2), 0x3BC) << "listed as the second printer";
  // A 500 Hz square wave written at 22 kHz byte rate.
  const ns_t byte_time = 45256;
  for (int i = 0; i < 22096; ++i) {
    outp(0x3BC, (i / 22) % 2 ? 0xC0 : 0x40);
    m.spend(byte_time - m.costs.port_io);
  }
  std::vector<std::int16_t> out;
  m.audio.pull_until(m.now(), out);
  const double secs = out.size() / 2 / 48000.0;
  EXPECT_NEAR(frequency(out, secs), 22096.0 / 44, 10.0);
  EXPECT_GT(rms(out), 3000.0);
  outp(0x3BC, 0xC0);
  EXPECT_EQ(inp(0x3BC), 0xC0) << "the data register reads back the latch";
}

// Channel 2 as a square wave of `hz`, gated to the speaker.
void speaker_tone(int hz) {
  outp(0x43, 0xB6);  // channel 2, mode 3
  const int divisor = 1193182 / hz;
  outp(0x42, divisor & 0xFF);
  outp(0x42, divisor >> 8);
  outp(0x61, inp(0x61) | 0x03);
}

TEST(Speaker, FollowsChannelTwoWhileEnabled) {
  Machine m;
  speaker_tone(440);
  m.spend(kNsPerSecond);
  outp(0x61, inp(0x61) & 0xFC);
  m.spend(kNsPerSecond / 2);
  std::vector<std::int16_t> out;
  m.audio.pull_until(m.now(), out);
  const std::size_t one_second = 48000 * 2;
  std::vector<std::int16_t> on(out.begin() + 4800, out.begin() + one_second);
  std::vector<std::int16_t> off(out.begin() + one_second + 24000, out.end());
  EXPECT_NEAR(frequency(on, (on.size() / 2) / 48000.0), 440.0, 3.0);
  EXPECT_GT(rms(on), 5000.0);
  EXPECT_LT(rms(off), 50.0) << "speaker data off: silence once the DC blocker settles";
}

TEST(Speaker, SettlesIntoExactSilenceAndComesBackOnItsOwnSample) {
  Machine m;
  outp(0x43, 0xB6);  // channel 2, mode 3, 440 Hz; the gate starts it
  const int divisor = 1193182 / 440;
  outp(0x42, divisor & 0xFF);
  outp(0x42, divisor >> 8);
  m.spend(12'345);  // the sound starts inside a sample
  const ns_t on1 = now();
  outp(0x61, 0x03);
  m.spend(kNsPerSecond / 4 - m.costs.port_io);
  outp(0x61, 0x00);
  std::vector<std::int16_t> out;
  for (int i = 0; i < 40; ++i) {  // pulled as a host does, across the quiet stretch
    m.spend(50 * kNsPerMs + 7);
    m.audio.pull_until(m.now(), out);
  }
  // The second start lies a whole number of samples (3 samples = 62.5 us) after the first, so
  // the two starts are sampled alike.
  const ns_t on2 = on1 + ns_t{62'500} * 40'000;
  m.spend(on2 - now());
  outp(0x61, 0x03);
  m.spend(kNsPerSecond / 4);
  m.audio.pull_until(m.now(), out);
  ASSERT_EQ(out.size(), 2 * AudioBus::frames_at(m.now()));
  const std::size_t first1 = AudioBus::frames_at(on1), first2 = AudioBus::frames_at(on2);
  ASSERT_EQ(first2 - first1, 120'000u);
  // One second after the speaker went quiet its decay has ended in zeros.
  for (std::size_t i = AudioBus::frames_at(on1 + kNsPerSecond / 4 + kNsPerSecond); i < first2; ++i)
    ASSERT_EQ(out[2 * i], 0) << "sample " << i;
  // The second sound begins on its own sample: its first samples are the first sound's.
  const std::vector<std::int16_t> start1(out.begin() + 2 * first1, out.begin() + 2 * (first1 + 200));
  const std::vector<std::int16_t> start2(out.begin() + 2 * first2, out.begin() + 2 * (first2 + 200));
  EXPECT_EQ(start2, start1);
  EXPECT_GT(rms(start2), 3000.0);
}

TEST(CardProfiles, ParseTable) {
  struct Case {
    const char* setting;
    bool ok;
    const char* name;
  };
  const Case cases[] = {
      {"", true, "none"},
      {"speaker", true, "speaker"},
      {"dac", true, "dac"},
      {"dac,port=3BC,lpt=0", true, "dac"},
      {"gus,port=260,irq=5,dram=512", true, "gus"},
      {"sbpro,irq=7,dma=3", true, "sbpro"},
      {"adlib", false, ""},
      {"dac,port=xyz", false, ""},
      {"sb,irq=4", false, ""},
      {"sb,volume=3", false, ""},
      {"gus,dram=300", false, ""},
  };
  for (const Case& c : cases) {
    CardProfile p;
    std::string error;
    EXPECT_EQ(parse_card(c.setting, &p, &error), c.ok) << c.setting << ": " << error;
    if (c.ok) {
      EXPECT_EQ(p.name, c.name);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(CardProfiles, TheCardsEnvironmentUnlessGiven) {
  CardProfile p;
  std::string error;
  ASSERT_TRUE(parse_card("sb", &p, &error));
  std::vector<std::pair<std::string, std::string>> env = {{"PATH", "C:\\"}};
  add_card_environment(p, env);
  ASSERT_EQ(env.size(), 2u);
  EXPECT_EQ(env[1].second, "A220 I7 D1 T3");
  std::vector<std::pair<std::string, std::string>> mine = {{"BLASTER", "A240 I5 D3"}};
  add_card_environment(p, mine);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].second, "A240 I5 D3");
}

}  // namespace
}  // namespace vpc
