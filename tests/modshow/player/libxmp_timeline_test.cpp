// The (position, row, tick) timeline of the player against libxmp in ProTracker mode, over the MOD
// files of Debian's tecnoballz-data and freedroid-data packages and over small fixtures.
//
// Expected differences (where this player and ProTracker part ways):
// - Lead-in: the player reads row 0 on its sixth tick; libxmp plays row 0 on its first frame.
//   The player's timeline is compared from its sixth tick on.
// - Pattern delay: libxmp counts the frames of a held row on past the speed; the player starts
//   the held row at tick 0 again. Ticks are compared modulo the speed.
// - Song end: the player always starts again at position 0; libxmp at the restart position.
//   Timelines are compared up to the first wrap or backward jump only.
// - F00: the player starts the song again at position 0, row 0 with speed 6 and tempo 125;
//   ProTracker stops. Shown by a fixture below.
// (A pattern delay together with a break on one row skips the break row in both: agreed.)
// - Files in other formats named .mod (area1-game2.mod of tecnoballz-data is an XM module):
//   libxmp plays them, the player refuses them.
#include <gtest/gtest.h>

#include "tests/modshow/player/libxmp_lockstep.h"

using modfixture::Lockstep;
using modfixture::Mod;
using modfixture::Playing;

namespace {

struct Mismatch {
  long tick = -1;  // -1: none
  std::string what;
};

// Plays both until the first wrap, backward jump or libxmp's first loop, at most `limit` ticks.
Mismatch compare(const std::vector<std::uint8_t>& file, long limit, long* ticks = nullptr) {
  Lockstep l(file);
  if (!l.refused.empty()) return {0, l.refused};
  Mismatch m;
  long n = 0;
  for (; n < limit && l.step(); ++n) {
    m.what = l.timeline_mismatch();
    if (!m.what.empty()) {
      m.tick = n;
      break;
    }
  }
  if (ticks != nullptr) *ticks = n;
  return m;
}

}  // namespace

TEST(LibxmpTimeline, DebianGameModules) {
  const auto files = modfixture::debian_modules();
  if (files.empty()) GTEST_SKIP() << modfixture::kNoDebianModules;
  int compared = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    const std::vector<std::uint8_t> bytes = modfixture::read_file(f);
    if (modfixture::xm_named_mod(f)) {
      EXPECT_NE(Playing(bytes).fault, modshow::kModOk);
      continue;
    }
    long ticks = 0;
    const Mismatch m = compare(bytes, 200000, &ticks);
    EXPECT_EQ(m.tick, -1) << m.what;
    EXPECT_GT(ticks, 1000);
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

TEST(LibxmpTimeline, FixturesAgreeWithProTracker) {
  struct Case {
    const char* what;
    std::vector<std::array<int, 5>> fx;  // pattern, row, channel, effect, parameter
  } cases[] = {
      {"break to row 5", {{0, 10, 0, 0xD, 0x05}}},
      {"jump then break", {{0, 3, 0, 0xB, 2}, {0, 3, 1, 0xD, 0x05}}},
      {"break then jump", {{0, 3, 0, 0xD, 0x05}, {0, 3, 1, 0xB, 2}}},
      {"speed 3, then 9", {{0, 0, 0, 0xF, 3}, {0, 8, 2, 0xF, 9}}},
      {"pattern loop", {{0, 1, 0, 0xE, 0x60}, {0, 3, 0, 0xE, 0x62}}},
      {"pattern delay", {{0, 2, 0, 0xE, 0xE3}, {1, 5, 3, 0xE, 0xE1}}},
      {"tempo only", {{0, 0, 0, 0xF, 0x40}, {1, 0, 0, 0xF, 0xC0}}},
      {"pattern delay with break", {{0, 4, 0, 0xE, 0xE1}, {0, 4, 1, 0xD, 0x10}}},
      {"pattern delay with jump", {{0, 4, 0, 0xE, 0xE2}, {0, 4, 1, 0xB, 0x02}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mod m;
    m.orders = {0, 1, 2, 3};
    m.patterncount = 4;
    for (const auto& f : c.fx) m.fx(f[0], f[1], f[2], f[3], f[4]);
    const Mismatch x = compare(m.bytes(), 20000);
    EXPECT_EQ(x.tick, -1) << x.what;
  }
}

TEST(LibxmpTimeline, RestartCommandDiffers) {
  Mod m;
  m.orders = {0, 1, 2, 3};
  m.patterncount = 4;
  m.fx(0, 0, 0, 0xF, 0x03).fx(1, 4, 0, 0xF, 0x00);
  const Mismatch x = compare(m.bytes(), 20000);
  // Position 1 row 4 starts at tick 3 x 68; the player's row then lasts 6 ticks, not 3.
  EXPECT_EQ(x.tick, 3 * 68 + 3);
  EXPECT_EQ(x.what, "libxmp 1/5/0, player 1/4/3");
}
