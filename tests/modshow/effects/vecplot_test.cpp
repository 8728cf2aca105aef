// The dot cloud: its tables, where a point lands and in which colour, and dots off the screen,
// which are neither drawn nor erased.
#include <gtest/gtest.h>

#include <cstdint>

#include "modshow/effects/parts.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/vecplot.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

TEST(DotCloud, Tables) {
  EXPECT_EQ(veccos[0], 255);
  EXPECT_EQ(vecsin[64], 255);
  EXPECT_EQ(veccos[128], -255);
  EXPECT_EQ(vecsin[192], -255);
  EXPECT_EQ(vecsin[0], 0);
  EXPECT_EQ(vecrowtab[199], 199u * 320);
}

TEST(DotCloud, WhereAPointLands) {
  struct Case {
    int x, y, z;
    vecview v;
    int row, col;
    bool near;
  };
  vecview start;
  start.sx = start.sy = start.sz = 20;
  start.tx = 160;
  start.ty = 100;
  vecview turned = start;
  turned.a3 = 128;  // half a turn in the screen's plane
  vecview tilted = start;
  tilted.a2 = 64;  // a quarter turn about y: x goes into depth
  const Case cases[] = {
      {3520, 0, 0, start, 100, 168, true},  // D is exactly 0: the near colour
      {-3520, 0, 0, start, 100, 151, true},
      {3520, 0, 0, turned, 100, 151, true},
      {0, 0, 3520, start, 108, 160, true},  // z goes down the screen
      {0, 3520, 0, start, 100, 160, true},  // y goes into depth: toward the viewer
      {0, 3520, 0, turned, 100, 160, false},
      {3520, 0, 0, tilted, 108, 160, true},
      {0, 0, 3520, tilted, 100, 151, true},
  };
  for (const Case& c : cases) {
    const vecdot d = vecpoint(c.x, c.y, c.z, c.v);
    EXPECT_EQ(d.row, c.row) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(d.col, c.col) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(d.near, c.near) << c.x << "," << c.y << "," << c.z;
  }
}

// A cloud too large for the screen: the dots off it are marked and skipped, the others drawn
// in 30 or 25; the next frame erases only the dots that were drawn, so a byte beyond the
// screen (where an unmarked offset would point) keeps its value.
TEST(DotCloud, DotsOffTheScreenAreSkippedAndNeverErased) {
  vpc::Machine m;
  vpc::Regs r;
  r.set_ax(0x13);
  vpc::int86(0x10, r);
  reset_vecplot();
  vpc::vga_write8(kVecOffScreen, 0x77);
  vecview v;
  v.sx = v.sy = v.sz = 400;  // radius about 170 pixels
  v.a1 = 10, v.a2 = 20, v.a3 = 30;
  v.tx = 160;
  v.ty = 100;
  vecframe(v);
  int off = 0, on = 0;
  for (const std::uint16_t o : vecprev) {
    if (o == kVecOffScreen) {
      ++off;
      continue;
    }
    ++on;
    ASSERT_LT(o, 64000);
    const std::uint8_t c = vpc::vga_read8(o);
    EXPECT_TRUE(c == 30 || c == 25) << o;
  }
  EXPECT_GT(off, 50);
  EXPECT_GT(on, 50);
  // The next frame, the cloud small in the middle: every dot of the first frame is gone.
  const auto first = vecprev;
  v.sx = v.sy = v.sz = 20;
  vecframe(v);
  for (const std::uint16_t o : first) {
    if (o == kVecOffScreen) continue;
    bool redrawn = false;
    for (const std::uint16_t p : vecprev) redrawn |= p == o;
    if (!redrawn) {
      EXPECT_EQ(vpc::vga_read8(o), 0) << o;
    }
  }
  EXPECT_EQ(vpc::vga_read8(kVecOffScreen), 0x77);
}

// The part with the script's row: the scales, angles and centre advance by their speeds once
// per frame drawn, whatever the clock says (ten seconds are waiting in `time`), about one frame a retrace; the
// last frame's dots stand on the screen.
TEST(DotCloud, ThePartAdvancesOncePerFrame) {
  vpc::Machine m;
  reset_sync();
  reset_vecplot();
  for (const syncrow& row : sync_tab) {
    if (row[0] == 13) {
      sync = row;
      break;
    }
  }
  ASSERT_EQ(sync[0], 13);
  ASSERT_GT(sync[4], 0) << "the script's cloud grows";
  const syncrow start = sync;
  m.sched.after(300'000'000, [](void*) {
    syncro[0] = 0;
    syncce.fill(0);
    syncce[0] = 1;
    syncrdy = 1;
  }, nullptr);
  modshow::time.store(10'000'000);
  const std::uint64_t before = m.vga.retrace_count();
  mainvecplot();
  const auto retraces = static_cast<std::int32_t>(m.vga.retrace_count() - before);
  const std::int32_t frames = (sync[1] - start[1]) / start[4];
  EXPECT_GE(frames, retraces - 3);
  EXPECT_LE(frames, retraces);
  for (const int f : {1, 2, 3, 7, 8, 9}) EXPECT_EQ(sync[f], start[f] + frames * start[f + 3]) << f;
  for (const int f : {13, 14}) EXPECT_EQ(sync[f], start[f] + frames * start[f + 2]) << f;
  int shown = 0;
  for (const std::uint16_t o : vecprev) {
    ASSERT_NE(o, kVecOffScreen) << "a cloud of this size stays on the screen";
    const std::uint8_t c = vpc::vga_read8(o);
    shown += c == 30 || c == 25;
  }
  EXPECT_GT(shown, 250);
}

}  // namespace
}  // namespace modshow
