// The multiply table and the palette crossfader: table entries, the fade's frames, when it
// writes nothing, and the bank of palettes by number.
#include <gtest/gtest.h>

#include "tests/modshow/effects/effect_machine.h"

namespace modshow {
namespace {

using testing::EffectMachine;

struct FaderMachine : EffectMachine {
  FaderMachine() {
    multableptr = getmem_or_die(kMultableBytes);
    makemul();
  }
  void fields(std::int32_t from, std::int32_t to, std::int32_t speed) {
    sync[kFadeSource] = from;
    sync[kFadeTarget] = to;
    sync[kFadeSpeed] = speed;
  }
};

TEST(Multable, HandWorkedEntries) {
  FaderMachine f;
  struct Case {
    int a, b;
    std::uint8_t want;
  };
  const Case cases[] = {{64, 64, 0x20},   {-64, 64, 0xE0},  {127, 127, 126}, {-1, 1, 0xFF},
                        {-128, -128, 0x80}, {0, -128, 0},   {1, 1, 0},       {-128, 127, 0x81}};
  const auto t = multable();
  for (const Case& c : cases) {
    const auto a = static_cast<std::uint8_t>(c.a), b = static_cast<std::uint8_t>(c.b);
    EXPECT_EQ(t[a * 256u + b], c.want) << c.a << " x " << c.b;
    EXPECT_EQ(t[b * 256u + a], c.want) << c.b << " x " << c.a << " (symmetric)";
  }
}

// From palette 0 (grey ramp, background (1, 6, 12)) to palette 8 (all 63) at speed 10, one
// framestep a frame: positions 0, 10, ..., 120, then 127 for good.
TEST(Fader, FadeAtSpeedTenFrameByFrame) {
  FaderMachine f;
  f.fields(0, 8, 10);
  const int white[] = {62, 61, 61, 61, 61, 61, 61, 62, 62, 62, 62, 62, 62, 62, 62};
  const int grey32[] = {31, 33, 35, 38, 40, 43, 45, 48, 50, 53, 55, 58, 60, 62, 62};
  const int bg_red[] = {0, 4, 9, 14, 19, 24, 29, 34, 39, 44, 49, 54, 59, 62, 62};
  const int bg_blue[] = {11, 14, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59, 62, 62};
  for (int frame = 0; frame < 15; ++frame) {
    if (frame == 0) {
      time.store(50000);  // a long set-up: setpall still moves one framestep
      setpall();
    } else {
      temptime = -1000;
      resetpall();
    }
    const auto dac = f.dac();
    EXPECT_EQ(dac[3 * 63], white[frame]) << "frame " << frame;
    EXPECT_EQ(dac[3 * 32 + 1], grey32[frame]) << "frame " << frame;
    EXPECT_EQ(dac[3 * 255], bg_red[frame]) << "frame " << frame;
    EXPECT_EQ(dac[3 * 255 + 2], bg_blue[frame]) << "frame " << frame;
  }
  EXPECT_EQ(pallnum, 0);
  EXPECT_EQ(pallpos, 127);
}

TEST(Fader, StepsPerFramestepAndClamps) {
  struct Case {
    std::int32_t start, speed, temptime, want;
  };
  const Case cases[] = {
      {0, 1, 0, 1},       {0, 1, 14285, 1},   {0, 1, 14286, 2},  {0, 3, 3 * 14286, 12},
      {0, 1, -13309, 1},  {120, 10, 0, 127},  {5, -10, 0, 0},    {64, -1, 14286 * 2, 61},
  };
  for (const Case& c : cases) {
    FaderMachine f;
    f.fields(0, 8, c.speed);
    pallnum = 0;
    pallpos = c.start;
    temptime = c.temptime;
    resetpall();
    EXPECT_EQ(pallpos, c.want) << c.start << " + " << c.speed << " at " << c.temptime;
  }
}

// Both ends show every non-zero component one lower; equal palettes never fall below c - 2.
TEST(Fader, EndsShowOneLower) {
  FaderMachine f;
  for (const int pos : {0, 127}) {
    f.fields(pos == 0 ? 4 : 7, pos == 0 ? 7 : 4, 0);
    pallnum = -1;
    pallpos = pos;
    temptime = 0;
    resetpall();
    const auto dac = f.dac();
    const auto yellow = palltab(4);
    for (int i = 0; i < 768; ++i)
      EXPECT_EQ(dac[i], yellow[i] == 0 ? 0 : yellow[i] - 1) << "position " << pos << " byte " << i;
  }
  for (const int pos : {1, 40, 64, 100, 126}) {
    f.fields(6, 6, 1);
    pallnum = 6;
    pallpos = pos;
    resetpall();
    const auto dac = f.dac();
    const auto magenta = palltab(6);
    for (int i = 0; i < 768; ++i) {
      if (magenta[i] == 0) {
        EXPECT_EQ(dac[i], 0);
      } else {
        EXPECT_GE(dac[i] + 2, magenta[i]) << pos;
        EXPECT_LT(dac[i], magenta[i]) << pos;
      }
    }
  }
}

TEST(Fader, WhenNothingIsWritten) {
  FaderMachine f;
  f.fields(0, 8, 10);
  setpall();
  std::array<std::uint8_t, 768> marker{};
  marker.fill(33);
  // Speed 0 with the source unchanged: a new target does not show.
  f.fields(0, 3, 0);
  f.m.vga.load_dac(marker);
  resetpall();
  EXPECT_EQ(f.dac(), marker);
  // Speed 0 with a new source: one frame at the old position, from then on nothing.
  const std::int32_t old = pallpos;
  f.fields(1, 3, 0);
  resetpall();
  EXPECT_NE(f.dac(), marker);
  EXPECT_EQ(pallnum, 1);
  EXPECT_EQ(pallpos, 0);
  // Red ramp to blue ramp at position 10: entry 63 is (57, 0, 4).
  ASSERT_EQ(old, 10);
  EXPECT_EQ(f.dac()[3 * 63], 57);
  EXPECT_EQ(f.dac()[3 * 63 + 2], 4);
  f.m.vga.load_dac(marker);
  resetpall();
  EXPECT_EQ(f.dac(), marker);
  // Palette numbers the bank does not hold: the step is left out, state and DAC untouched.
  for (const auto& bad : {std::array<int, 2>{24, 3}, {-1, 3}, {0, 24}, {0, 1000}}) {
    f.fields(bad[0], bad[1], 5);
    pallnum = 2;
    pallpos = 50;
    resetpall();
    EXPECT_EQ(f.dac(), marker) << bad[0] << " to " << bad[1];
    EXPECT_EQ(pallnum, 2);
    EXPECT_EQ(pallpos, 50);
  }
}

TEST(Palettes, TheBankByNumber) {
  auto entry = [](int n, int k) {
    const auto p = palltab(n);
    return std::array<int, 3>{p[3 * k], p[3 * k + 1], p[3 * k + 2]};
  };
  using C = std::array<int, 3>;
  // Ramps 0..6 and 10: entry k of 0..63 is k in their channels; 64..254 black; 255 background.
  const C unit[] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
  const C background[] = {{1, 6, 12}, {12, 6, 4}, {1, 12, 6}, {1, 6, 12}, {1, 6, 12}, {1, 8, 9}, {12, 6, 12}};
  for (int n = 0; n <= 6; ++n) {
    for (int k : {0, 1, 37, 63})
      EXPECT_EQ(entry(n, k), (C{k * unit[n][0], k * unit[n][1], k * unit[n][2]})) << n << " " << k;
    EXPECT_EQ(entry(n, 64), (C{0, 0, 0}));
    EXPECT_EQ(entry(n, 254), (C{0, 0, 0}));
    EXPECT_EQ(entry(n, 255), background[n]) << n;
  }
  EXPECT_EQ(entry(10, 63), (C{63, 63, 63}));
  EXPECT_EQ(entry(10, 255), (C{0, 0, 0}));
  const struct {
    int n;
    C all;
  } flat[] = {{7, {0, 0, 0}}, {8, {63, 63, 63}}, {9, {4, 40, 20}}, {23, {63, 63, 50}}};
  for (const auto& f : flat)
    for (int k : {0, 100, 255}) EXPECT_EQ(entry(f.n, k), f.all) << f.n;
  // Gradient ends.
  EXPECT_EQ(entry(11, 0), (C{25, 0, 24}));
  EXPECT_EQ(entry(12, 255), (C{63, 43, 26}));
  EXPECT_EQ(entry(14, 255), (C{55, 63, 61}));
  EXPECT_EQ(entry(16, 255), (C{0, 37, 44}));
  EXPECT_EQ(entry(20, 255), (C{31, 63, 39}));
  for (int n : {17, 18, 19, 21, 22}) EXPECT_EQ(entry(n, 0), (C{0, 0, 0})) << n;
  EXPECT_EQ(entry(18, 255), (C{57, 62, 63}));
  for (int n = 0; n < kPalettes; ++n)
    for (std::uint8_t v : palltab(n)) ASSERT_LE(v, 63) << "palette " << n;
}

}  // namespace
}  // namespace modshow
