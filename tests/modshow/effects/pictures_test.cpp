// The picture parts: which record a picture number shows, the pic part on the greets picture,
// the rotator's scroll wrap, turn and offset sums, and offsets out of range in "plurd.d1".
#include "modshow/effects/pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "modshow/effects/parts.h"
#include "tests/modshow/effects/effect_machine.h"
#include "tests/vpc/host/test_files.h"

namespace modshow {
namespace {

TEST(Pictures, NumbersOutsideZeroToThreeShowTheGreets) {
  testing::EffectMachine m;
  pictab = {100, 200, 300, 400};
  greetspic = 999;
  struct Case {
    std::uint32_t number, record;
  };
  const Case cases[] = {{0, 100}, {3, 400}, {4, 999}, {255, 999}, {0xFFFFFFFFu, 999}, {0x80000000u, 999}};
  for (const Case& c : cases) EXPECT_EQ(picture_record(c.number), c.record) << c.number;
}

// Part 9 with field 1 = 4 or -1: the greets picture's pixels on the screen, its palette in the
// DAC; the part stays until the script moves on (here the second timer interrupt stages row 1:
// the first may come while the part sets the mode, the second comes a whole tick later, when
// the picture is up).
int ticks = 0;
void stage_next_row() {
  if (++ticks == 2) synccmd(1);
  vpc::outp(0x20, 0x20);
}

TEST(Pictures, PicShowsTheGreetsForNumbersAboveThree) {
  for (const std::int32_t number : {4, -1}) {
    testing::EffectMachine m;
    initpic();
    sync[kPartnum] = 9;
    sync[1] = number;
    ticks = 0;
    const vpc::FarPtr old = getvect(0x08);
    setvect(0x08, vpc::far_of(&stage_next_row));
    mainpic();
    setvect(0x08, old);
    EXPECT_NE(partnum(), 9);
    const auto greets = vpc::mem(greetspic, kPictureRecord);
    const auto screen = m.screen();
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), greets.begin() + kPicturePalette)) << number;
    const auto dac = m.dac();
    EXPECT_TRUE(std::equal(dac.begin(), dac.end(), greets.begin())) << number;
  }
}

struct RotatorMachine : testing::EffectMachine {
  RotatorMachine() {
    initpic();
    initrotator();
    const auto src = vpc::mem(pictab[0], kPictureRecord);
    const auto dst = vpc::mem(rotpic, kRotpicBytes);
    std::copy(src.begin(), src.end(), dst.begin());
    std::copy(src.begin() + kPicturePalette, src.end(), dst.begin() + kPictureRecord);
    curpic = rotpic + kPicturePalette;
  }
  void speeds(std::uint8_t x, std::uint8_t y, std::uint8_t turn) {
    sd_regs[1] = x;
    sd_regs[2] = y;
    sd_regs[3] = turn;
  }
  std::uint16_t anglerow(std::uint32_t k, std::uint32_t c) {
    const auto a = vpc::mem(anglerows + 640 * k + 2 * c, 2);
    return static_cast<std::uint16_t>(a[0] | a[1] << 8);
  }
};

TEST(Rotator, ScrollWrapsBackToZeroAndTurnsByItsSpeed) {
  struct Case {
    std::uint32_t x, y;
    std::uint8_t angle;
    std::uint8_t sx, sy, turn;
    std::uint32_t time;  // microseconds since the last frame
    std::uint32_t want_x, want_y;
    std::uint8_t want_angle;
  };
  const Case cases[] = {
      {318, 0, 0, 5, 0, 0, 0, 0, 0, 0},                 // 323 passes the edge: 0, not 3
      {300, 198, 0, 5, 1, 0, 0, 305, 199, 0},
      {300, 198, 0, 5, 2, 0, 0, 305, 0, 0},
      {10, 10, 10, 2, 3, 254, 13309 + 14286, 14, 16, 6},  // two framesteps: back by 2 each
      {0, 0, 255, 0, 0, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    RotatorMachine m;
    rotator = {c.angle, c.x, c.y};
    m.speeds(c.sx, c.sy, c.turn);
    time.store(c.time);
    rotateframe();
    EXPECT_EQ(rotator.rotx, c.want_x) << c.x << "+" << int(c.sx);
    EXPECT_EQ(rotator.roty, c.want_y) << c.y << "+" << int(c.sy);
    EXPECT_EQ(rotator.rotangle, c.want_angle);
  }
}

// Turn 0 with no scroll shows the picture as it is; a column offset sum of exactly 64000 stays
// 64000 and reads the doubled picture, the same pixel as offset 0.
TEST(Rotator, OffsetSumsReadTheDoubledPicture) {
  RotatorMachine m;
  rotator = {};
  m.speeds(0, 0, 0);
  rotateframe();
  const auto pic = vpc::mem(pictab[0] + kPicturePalette, kPicturePixels);
  const auto frame = vpc::mem(rotframe, kPicturePixels);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), pic.begin()));
  EXPECT_EQ(m.screen(), std::vector<std::uint8_t>(frame.begin(), frame.end()));
  // Column 5 of turn 0 made to reach 63999; one column of scroll brings it to 64000.
  const auto a = vpc::mem(anglerows + 2 * 5, 2);
  a[0] = static_cast<std::uint8_t>(63999 & 0xFF);
  a[1] = static_cast<std::uint8_t>(63999 >> 8);
  rotator = {0, 1, 0};
  rotateframe();
  for (std::uint32_t r : {0u, 7u, 199u}) {
    const std::uint32_t row_offset = m.anglerow(64, r);
    EXPECT_EQ(frame[320 * r + 5], pic[row_offset]) << "row " << r;
  }
}

TEST(Rotator, OffsetsBeyondThePictureAreReducedAtLoad) {
  namespace fs = std::filesystem;
  const fs::path dir = vpc::host::testing::temp_dir("plurd_high");
  {
    std::ofstream f(dir / "plurd.d1", std::ios::binary);
    for (std::uint32_t i = 0; i < kAngleRowsBytes / 2; ++i) {
      const auto v = static_cast<std::uint16_t>(i % 3 == 0 ? 65535 : i % 3 == 1 ? 64000 : i % 64000);
      f.put(static_cast<char>(v & 0xFF));
      f.put(static_cast<char>(v >> 8));
    }
  }
  vpc::MachineConfig cfg;
  cfg.data_dir = dir.string();
  vpc::Machine m(cfg);
  reset_sync();
  reset_services();
  reset_effect_state();
  initrotator();
  const auto rows = vpc::mem(anglerows, kAngleRowsBytes);
  for (std::uint32_t i = 0; i < kAngleRowsBytes / 2; ++i) {
    const std::uint32_t v = rows[2 * i] | rows[2 * i + 1] << 8;
    const std::uint32_t want = i % 3 == 0 ? 1535 : i % 3 == 1 ? 0 : i % 64000;
    ASSERT_EQ(v, want) << i;
  }
  // A frame at any turn stays inside the doubled picture.
  for (std::uint8_t k : {0, 64, 200}) {
    rotator = {k, 319, 199};
    rotateframe();
  }
}

}  // namespace
}  // namespace modshow
