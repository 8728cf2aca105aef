// The lens part: its outline and path data, the frame count from the clock, the 560-frame run
// and its one-frame re-entry, and the drawing's clipping at every position it can take.
#include "modshow/effects/lens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <set>

#include "modshow/effects/parts.h"
#include "tests/modshow/effects/effect_machine.h"

namespace modshow {
namespace {

TEST(LensData, OutlinePathMapAndTint) {
  const lensdata& d = lens_data();
  EXPECT_EQ(d.rows.front(), 8);
  EXPECT_EQ(d.rows[1], 20);
  EXPECT_EQ(d.rows[6], 32);
  EXPECT_EQ(d.rows[7], 32);
  EXPECT_EQ(d.rows.back(), 8);
  EXPECT_EQ(std::count(d.rows.begin(), d.rows.end(), 64), 27);
  EXPECT_EQ(*std::max_element(d.rows.begin(), d.rows.end()), 64);
  for (const std::uint16_t w : d.rows) EXPECT_EQ(w % 2, 0);

  const int first[] = {200, 194, 188, 183, 177, 171, 166, 160, 155, 149};
  for (int f = 0; f < 10; ++f) EXPECT_EQ(d.path[f], first[f]) << "frame " << f;
  for (int f = 52; f <= 60; ++f) EXPECT_EQ(d.path[f], 0) << "frame " << f;
  EXPECT_EQ(d.path[559], 200) << "back at the bottom";
  // Four bounces between 0 and 120 between the fall and the rise.
  int tops = 0;
  for (int f = 61; f < 524; ++f) {
    EXPECT_LE(d.path[f], 120) << f;
    if (d.path[f] == 0 && d.path[f + 1] > 0) ++tops;
  }
  EXPECT_EQ(tops, 4);
  EXPECT_EQ(*std::max_element(d.path.begin() + 61, d.path.begin() + 524), 120);

  for (std::uint8_t v : d.pic) ASSERT_LT(v, 64);
  for (std::uint8_t t : d.tint) ASSERT_TRUE(t == 0x00 || t == 0x40 || t == 0xC0) << int(t);
  for (std::uint16_t m : d.map) ASSERT_LE(m, 127 * 320 + 127) << "inside the lens's box";
  for (std::uint8_t v : d.pal) ASSERT_LE(v, 63);
}

TEST(Lens, MoveFollowsTheClock) {
  testing::EffectMachine m;
  struct Case {
    std::uint32_t time;
    std::uint16_t lensy;
    bool done;
  };
  const lensdata& d = lens_data();
  const Case cases[] = {
      {0, 200, false},                        // frame 0
      {976, 200, false},                      // frame 1 begins 977 us after the start
      {977, 194, false},
      {977 + 59 * 14286, d.path[60], false},  // frame 60
      {977 + 558 * 14286, d.path[559], false},
      {977 + 559 * 14286, 0, true},           // frame 560: over, the path's end is not read
      {0xFFFFFFFFu - 13309, 0, true},         // a clock far ahead: over, never read past 559
  };
  for (const Case& c : cases) {
    lens = {};
    lens.lensy = 0;
    time.store(c.time);
    movelens();
    EXPECT_EQ(lens.lensdone != 0, c.done) << c.time;
    if (c.done) {
      EXPECT_EQ(time.load(), 0u);
    } else {
      EXPECT_EQ(lens.lensy, c.lensy) << c.time;
    }
  }
  // One column a call, turning at 200 and at -10.
  lens = {};
  lens.lensx = -9;
  lens.lensdx = -1;
  time.store(0);
  movelens();
  EXPECT_EQ(lens.lensx, -10);
  EXPECT_EQ(lens.lensdx, 1);
  lens.lensx = 199;
  movelens();
  EXPECT_EQ(lens.lensx, 200);
  EXPECT_EQ(lens.lensdx, -1);
}

// With the clock running, the part shows its path for 560 frames of its own, about 7.99 s,
// and returns; entered again it draws one frame and returns.
TEST(Lens, RunsItsOwnTimelineOnceThenOneFrame) {
  testing::EffectMachine m;
  hookrtc();
  const vpc::ns_t start = m.m.now();
  const std::uint64_t frames0 = m.m.runs.frames();
  maintrala();
  const double seconds = static_cast<double>(m.m.now() - start) / vpc::kNsPerSecond;
  EXPECT_GE(seconds, (977 + 559 * 14286) / 1e6);
  EXPECT_LT(seconds, (977 + 560 * 14286) / 1e6 + 0.02);
  const std::uint64_t drawn = m.m.runs.frames() - frames0;
  EXPECT_GE(drawn, 555u) << "about one frame per path position";
  EXPECT_LE(drawn, 560u);
  EXPECT_EQ(lens.lensdone, 1);
  maintrala();
  EXPECT_EQ(m.m.runs.frames() - frames0 - drawn, 1u);
  freertc();
}

// Every position the lens can take: no write outside the screen, no wrap to the other side,
// and only the rows on the screen.
TEST(Lens, ClippedAtEveryPosition) {
  const lensdata& d = lens_data();
  std::set<std::uint16_t> ys(d.path.begin(), d.path.end());
  ys.insert(110);
  ys.insert(255);
  auto screen = std::make_unique<std::array<std::uint8_t, 64000>>();
  for (std::int16_t x = -10; x <= 200; ++x) {
    for (std::uint16_t y : ys) {
      screen->fill(0x11);
      lens = {};
      lens.lensx = x;
      lens.lensy = y;
      drawlens_into(*screen);
      // The whole sweep draws into a heap screen of exactly 64000 bytes (the sanitizer build
      // catches any write past it); the edges and the middle are looked at byte by byte.
      if (x > -8 && x < 198 && x != 100) continue;
      for (int row = 0; row < 200; ++row) {
        const bool on_lens_rows = row >= y - 21 && row < y - 21 + 128;
        for (int col = 0; col < 320; ++col) {
          const bool in_box = on_lens_rows && col >= x && col < x + 128;
          if (!in_box) {
            ASSERT_EQ((*screen)[row * 320 + col], 0x11) << x << "," << y << " at " << col << "," << row;
          }
        }
      }
    }
  }
  // At y = 200 only the lens's top 21 rows are drawn, at the bottom of the screen.
  screen->fill(0x11);
  lens = {};
  lens.lensx = 100;
  lens.lensy = 200;
  drawlens_into(*screen);
  EXPECT_NE((*screen)[199 * 320 + 164], 0x11);
  EXPECT_NE((*screen)[179 * 320 + 164], 0x11);
  for (int col = 0; col < 320; ++col) EXPECT_EQ((*screen)[178 * 320 + col], 0x11);
}

}  // namespace
}  // namespace modshow
