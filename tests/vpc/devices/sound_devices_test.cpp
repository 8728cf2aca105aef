// The printer-port DAC and the PC speaker as heard on the audio bus (with the speaker cone's
// response to pulse-width playback), and the card profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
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

// Pulse-width playback as a DAC driver does it on the speaker: channel 2 in mode 0, a count
// of 1..54 written every 54 timer counts (22096 times a second), each write starting a low
// pulse of that many counts; the rest of the byte's period the speaker is driven. Plays
// `bytes` counts and gives back the speaker's output and, at `hz`, the Fourier coefficients
// over the same stretch of the output and of the driven waveform.
struct PwmRun {
  std::complex<double> out, in;
  std::vector<std::int16_t> stereo;
};
PwmRun pwm(const std::function<int(int)>& count, int bytes, double hz) {
  constexpr double kTick = 1e9 / 1193182.0;  // ns
  Machine m;
  outp(0x43, 0x90);  // channel 2, low byte only, mode 0
  outp(0x61, inp(0x61) | 0x03);
  const ns_t t0 = m.now();
  std::vector<ns_t> at;
  std::vector<int> widths;
  for (int k = 0; k < bytes; ++k) {
    m.spend(t0 + static_cast<ns_t>(std::llround(54.0 * kTick * k)) - m.now());
    at.push_back(m.now());
    widths.push_back(count(k));
    outp(0x42, static_cast<std::uint8_t>(widths.back()));
  }
  m.spend(static_cast<ns_t>(54.0 * kTick));
  PwmRun r;
  m.audio.pull_until(m.now(), r.stereo);
  // Measure after the first 0.1 s (the DC blocker settled), over whole output samples.
  const auto first = AudioBus::frames_at(t0 + kNsPerSecond / 10);
  const auto last = AudioBus::frames_at(at.back()) - 1;
  const double w = 2 * std::numbers::pi * hz;
  auto turn = [&](double secs) { return std::polar(1.0, -w * secs); };
  for (auto n = first; n < last; ++n) r.out += double(r.stereo[2 * n]) * turn(double(n) / 48000);
  // The driven stretches [write + width, next write), in output-sample units like the sum.
  const double from = double(first) / 48000, to = double(last) / 48000;
  for (std::size_t k = 0; k + 1 < at.size(); ++k) {
    const double a = std::max(from, (double(at[k]) + widths[k] * kTick) / 1e9);
    const double b = std::min(to, double(at[k + 1]) / 1e9);
    if (b > a) r.in += (turn(a) - turn(b)) / std::complex<double>(0, w) * 48000.0;
  }
  return r;
}

// The cone's low-pass keeps the music band flat to within 1 dB up to 8 kHz and takes the
// steady 22 kHz carrier of pulse-width playback below -50 dBFS.
TEST(Speaker, ConeKeepsTheMusicBandAndDropsTheCarrier) {
  constexpr double kCarrier = 1193182.0 / 54;
  constexpr int kBytes = 22096 * 6 / 10;  // 0.6 s
  // The carrier at the silence level (count 28, byte 80h) and at half duty, where it is
  // strongest.
  for (const int width : {28, 27}) {
    const PwmRun r = pwm([&](int) { return width; }, kBytes, kCarrier);
    const std::size_t samples = r.stereo.size() / 2 - 4800 - 2;
    const double level = 2 * std::abs(r.out) / double(samples) / 32768;
    EXPECT_LT(20 * std::log10(level), -50.0) << "count " << width;
  }
  // Tones carried by the pulse widths: the output's share of what the waveform holds at that
  // frequency, at 8 kHz against 1 kHz.
  auto gain = [&](double hz) {
    const PwmRun r = pwm(
        [&](int k) {
          return 28 + int(std::lround(20 * std::sin(2 * std::numbers::pi * hz * k / 22096.0)));
        },
        kBytes, hz);
    return std::abs(r.out) / std::abs(r.in);
  };
  const double low = gain(1000);
  EXPECT_GT(low, 0.0);
  for (const double hz : {4000.0, 8000.0})
    EXPECT_LT(std::abs(20 * std::log10(gain(hz) / low)), 1.0) << hz << " Hz";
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

// A refused setting is said for what it is: a key without its value, an empty or nameless
// setting, a key the card does not have, a value out of its range.
TEST(CardProfiles, RefusalsNameTheirReason) {
  const struct {
    const char* setting;
    const char* error;
  } cases[] = {
      {"sb,irq", "card sb: the setting 'irq' needs a value (irq=N)"},
      {"sb,irq=", "card sb: the setting 'irq' needs a value (irq=N)"},
      {"gus,port", "card gus: the setting 'port' needs a value (port=HEX)"},
      {"sb,", "card sb: an empty setting after a comma (settings are key=value)"},
      {"sb,,irq=5", "card sb: an empty setting after a comma (settings are key=value)"},
      {"sb,=5", "card sb: the setting '=5' has no name (settings are key=value)"},
      {"sb,volume=3", "card sb has no setting 'volume' (its settings: dma, dsp, irq, port)"},
      {"sb,volume", "card sb has no setting 'volume' (its settings: dma, dsp, irq, port)"},
      {"dac,irq=5", "card dac has no setting 'irq' (its settings: lpt, port)"},
      {"speaker,irq=5", "card speaker takes no settings, not 'irq'"},
      {"sb,irq=4", "card sb: bad value '4' for irq"},
      {"sb,irq=7x", "card sb: bad value '7x' for irq"},
  };
  for (const auto& c : cases) {
    CardProfile p;
    std::string error;
    EXPECT_FALSE(parse_card(c.setting, &p, &error)) << c.setting;
    EXPECT_EQ(error, c.error) << c.setting;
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
