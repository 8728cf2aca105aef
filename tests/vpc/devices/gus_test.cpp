// The GF1 as a program sees it through its ports, and as heard on the audio bus.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "vpc/devices/gus.h"
#include "vpc/pc.h"

namespace vpc {
namespace {

constexpr std::uint16_t G = 0x240;

void select_voice(int v) { outp(G + 0x102, static_cast<std::uint8_t>(v)); }
void w8(std::uint8_t reg, std::uint8_t v) {
  outp(G + 0x103, reg);
  outp(G + 0x105, v);
}
void w16(std::uint8_t reg, std::uint16_t v) {
  outp(G + 0x103, reg);
  outpw(G + 0x104, v);
}
std::uint8_t r8(std::uint8_t reg) {
  outp(G + 0x103, reg);
  return inp(G + 0x105);
}
std::uint16_t r16(std::uint8_t reg) {
  outp(G + 0x103, reg);
  return inpw(G + 0x104);
}
void poke(std::uint32_t a, std::uint8_t b) {
  w8(0x44, static_cast<std::uint8_t>(a >> 16));
  w16(0x43, static_cast<std::uint16_t>(a));
  outp(G + 0x107, b);
}
void address(std::uint8_t reg, std::uint32_t a) {
  w16(reg, static_cast<std::uint16_t>((a >> 7) & 0x1FFF));
  w16(static_cast<std::uint8_t>(reg + 1), static_cast<std::uint16_t>((a & 127) << 9));
}

MachineConfig gus(const char* setting = "gus") {
  MachineConfig cfg;
  cfg.settings["card"] = setting;
  return cfg;
}

// Rising zero crossings of one channel per second.
double frequency(const std::vector<std::int16_t>& s, int ch, std::size_t from) {
  int n = 0;
  for (std::size_t i = from + 2 + ch; i < s.size(); i += 2)
    if (s[i - 2] < 0 && s[i] >= 0) ++n;
  return n / ((s.size() - from) / 2 / 48000.0);
}

double rms(const std::vector<std::int16_t>& s, int ch, std::size_t from) {
  double sum = 0;
  for (std::size_t i = from + ch; i < s.size(); i += 2) sum += double(s[i]) * s[i];
  return std::sqrt(sum / ((s.size() - from) / 2));
}

// One cycle of a sine in 256 bytes at card address `at`, with its loop.
void sine(std::uint32_t at) {
  for (int i = 0; i < 256; ++i)
    poke(at + i, static_cast<std::uint8_t>(static_cast<std::int8_t>(
                     std::lround(100 * std::sin(2 * std::numbers::pi * i / 256)))));
  poke(at + 256, 0);
}

TEST(Gf1, CardMemoryAnswersAtItsPortOnly) {
  Machine m(gus("gus,port=260,dram=256"));
  // The memory test's sequence at address 100h.
  outp(0x260 + 0x103, 0x44);
  outp(0x260 + 0x105, 0);
  outp(0x260 + 0x103, 0x43);
  outpw(0x260 + 0x104, 0x100);
  outp(0x260 + 0x107, 0xAA);
  EXPECT_EQ(inp(0x260 + 0x107), 0xAA);
  EXPECT_EQ(inp(0x240 + 0x107), 0xFF) << "nothing answers at another port";
  // Memory ends at the configured size: beyond it nothing is stored.
  outp(0x260 + 0x103, 0x44);
  outp(0x260 + 0x105, 0x04);  // 40000h = 256 KB
  outp(0x260 + 0x107, 0x55);
  EXPECT_EQ(inp(0x260 + 0x107), 0x00);
}

TEST(Gf1, RegistersReadBackThroughTheirReadNumbers) {
  Machine m(gus());
  select_voice(5);
  w16(0x01, 0x1234);
  address(0x02, 0x12345);
  address(0x04, 0x23456);
  w16(0x09, 0xE080);
  w8(0x0C, 3);
  w8(0x0D, 0x03);
  EXPECT_EQ(r16(0x81), 0x1234);
  EXPECT_EQ(r16(0x82), (0x12345 >> 7) & 0x1FFF);
  EXPECT_EQ(r16(0x83), (0x12345 & 127) << 9);
  EXPECT_EQ(r16(0x84), (0x23456 >> 7) & 0x1FFF);
  EXPECT_EQ(r16(0x89), 0xE080);
  EXPECT_EQ(r8(0x8C), 3);
  EXPECT_EQ(r16(0x8C), 3 << 8) << "an 8-bit register sits in the high byte of the word port";
  select_voice(6);
  EXPECT_EQ(r16(0x81), 0) << "voice registers belong to the selected voice";
  // Word writes to 8-bit registers take the high byte, so a saved word restores the register.
  select_voice(5);
  const std::uint16_t saved = r16(0x8C);
  w8(0x0C, 9);
  w16(0x0C, saved);
  EXPECT_EQ(r8(0x8C), 3);
  // Global registers.
  w8(0x0E, 0xC0 | 31);
  EXPECT_EQ(r8(0x8E), 0xC0 | 31);
  w8(0x45, 0x0C);
  EXPECT_EQ(r8(0x45), 0x0C);
  w8(0x4C, 0x01);
  EXPECT_EQ(r8(0x4C), 0x01);
}

TEST(Gf1, OneShotVoiceStopsAtItsEndAndLoopedVoiceWraps) {
  Machine m(gus());
  w8(0x0E, 0xC0 | 13);  // 14 voices: 44100 frames a second
  // Voice 0: 1000 bytes once at one byte per frame.
  select_voice(0);
  address(0x02, 0);
  address(0x0A, 0);
  address(0x04, 1000);
  w16(0x01, 1024);
  w8(0x00, 0x00);
  // Voice 1: a 100-byte loop from 2000.
  select_voice(1);
  address(0x02, 2000);
  address(0x0A, 2000);
  address(0x04, 2100);
  w16(0x01, 1024);
  w8(0x00, 0x08);
  m.spend(50 * kNsPerMs);  // 2205 frames
  select_voice(0);
  EXPECT_EQ(r8(0x80) & 0x01, 0x01) << "stopped";
  EXPECT_EQ(r16(0x8A), (1000 >> 7) & 0x1FFF);
  EXPECT_EQ(r16(0x8B), (1000 & 127) << 9);
  select_voice(1);
  EXPECT_EQ(r8(0x80) & 0x01, 0x00) << "still running";
  const std::uint32_t pos = (std::uint32_t(r16(0x8A)) << 7) | (r16(0x8B) >> 9);
  EXPECT_GE(pos, 2000u);
  EXPECT_LT(pos, 2100u);
  // Frames passed: 2205 + the port accesses' few microseconds; the loop is 100 frames.
  EXPECT_NEAR(double((pos - 2000 + 100 * 30) % 100), double(2205 % 100), 2.0);
}

TEST(Gf1, PitchVolumeAndPanOfALoopedSine) {
  struct Case {
    int voices;
    std::uint16_t fc;
    std::uint16_t volume;
    std::uint8_t pan;
  };
  // Output rate 617400 / voices; the tone is fc / 1024 x rate / 256.
  const Case cases[] = {{14, 1024, 0xF000, 0}, {14, 2048, 0xE000, 15}, {32, 3000, 0xF000, 7}};
  double loud = 0;
  for (const Case& c : cases) {
    Machine m(gus());
    sine(0);
    w8(0x0E, static_cast<std::uint8_t>(0xC0 | (c.voices - 1)));
    select_voice(0);
    address(0x02, 0);
    address(0x0A, 0);
    address(0x04, 256);
    w16(0x01, c.fc);
    w16(0x09, c.volume);
    w8(0x0C, c.pan);
    w8(0x00, 0x08);
    m.spend(kNsPerSecond);
    std::vector<std::int16_t> out;
    m.audio.pull_until(m.now(), out);
    const double rate = 617400.0 / c.voices;
    const double tone = c.fc / 1024.0 * rate / 256;
    const int ch = c.pan < 8 ? 0 : 1;
    EXPECT_NEAR(frequency(out, ch, 4800), tone, tone * 0.01) << c.voices << " voices";
    const double level = rms(out, ch, 4800);
    if (c.volume == 0xF000 && c.pan == 0) loud = level;
    if (c.volume == 0xE000) {
      EXPECT_NEAR(level, loud / 2, loud * 0.03) << "E000h is half of F000h";
    }
    if (c.pan == 7) {
      EXPECT_NEAR(rms(out, 0, 4800) / rms(out, 1, 4800), 8.0 / 7.0, 0.02);
    }
    if (c.pan == 0) {
      EXPECT_LT(rms(out, 1, 4800), 1.0) << "pan 0 is left only";
    }
  }
}

TEST(Gf1, CardMemoryWrittenDuringPlayIsHeardFromThenOn) {
  Machine m(gus());
  for (int i = 0; i <= 100; ++i) poke(static_cast<std::uint32_t>(i), 50);
  w8(0x0E, 0xC0 | 13);
  select_voice(0);
  address(0x02, 0);
  address(0x0A, 0);
  address(0x04, 100);
  w16(0x01, 1024);
  w16(0x09, 0xF000);
  w8(0x0C, 0);
  w8(0x00, 0x08);
  m.spend(kNsPerSecond / 10);
  for (int i = 0; i <= 100; ++i) poke(static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(-50));
  m.spend(kNsPerSecond / 10);
  std::vector<std::int16_t> out;
  m.audio.pull_until(m.now(), out);
  ASSERT_GT(out.size(), 2u * 9600);
  // 48000 Hz on the bus: the first 100 ms (after the bus's start) hold the old bytes, the last
  // 90 ms the new ones.
  int before = 0, after = 0;
  for (std::size_t i = 1000; i < 4600; ++i) before += out[2 * i] > 0;
  for (std::size_t i = 5400; i < out.size() / 2; ++i) after += out[2 * i] < 0;
  EXPECT_EQ(before, 3600);
  EXPECT_EQ(after, static_cast<int>(out.size() / 2 - 5400));
}

TEST(Gf1, SilentInResetOrWithTheOutputOff) {
  for (int variant = 0; variant < 3; ++variant) {
    Machine m(gus());
    sine(0);
    select_voice(0);
    address(0x02, 0);
    address(0x0A, 0);
    address(0x04, 256);
    w16(0x01, 1024);
    w16(0x09, 0xF000);
    w8(0x00, 0x08);
    if (variant == 1) w8(0x4C, 0x01);   // running, output disabled
    if (variant == 2) outp(G, 0x03);    // line output off in the mix control
    m.spend(kNsPerSecond / 4);
    std::vector<std::int16_t> out;
    m.audio.pull_until(m.now(), out);
    if (variant == 0)
      EXPECT_GT(rms(out, 0, 1200), 1000.0);
    else
      EXPECT_EQ(rms(out, 0, 0), 0.0) << variant;
  }
}

}  // namespace
}  // namespace vpc
