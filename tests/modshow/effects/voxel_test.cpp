// The voxel world and its three parts: the projection tables, the generated landscape, the
// eye-height floor, the camera's steps, what the renderer draws and leaves out, the column
// fill, and the fire and smoke filter on single pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "modshow/effects/parts.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/shared.h"
#include "modshow/effects/voxel.h"
#include "modshow/kernel/services.h"
#include "modshow/kernel/sync.h"
#include "tests/modshow/effects/effect_machine.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

struct VoxelFixture : ::testing::Test {
  vpc::Machine m;
  void SetUp() override {
    reset_voxel();
    sync.fill(0);
    sd_regs.fill(0);
    scrbuffptrp = getmem_or_die(kScrbuffBytes) + kScrbuffBelow;
    testing::voxel_blocks();
  }
  std::span<std::uint8_t> frame(std::uint32_t bytes = kFrameBytes) { return vpc::mem(scrbuffptrp, bytes); }
  std::uint8_t& px(int x, int y) { return frame()[static_cast<std::size_t>(y * kFrameW + x)]; }
  void flat(std::uint16_t h) {
    auto l = vpc::mem(landscapeptr, kLandBytes);
    for (std::uint32_t i = 0; i < kLandBytes; i += 2) {
      l[i] = static_cast<std::uint8_t>(h);
      l[i + 1] = static_cast<std::uint8_t>(h >> 8);
    }
  }
  void light(std::uint8_t c) {
    auto t = vpc::mem(lighttabptr, kLightvoxBytes);
    std::fill(t.begin(), t.end(), c);
  }
};

TEST_F(VoxelFixture, ProjectionTables) {
  struct Column {
    int i, d, want;
  };
  for (const Column& c : {Column{0, 0, 160}, {-64, 0, -22368}, {64, 0, 22688}, {1, 63, 162},
                          {-1, 63, 158}, {10, 3, 662}, {-10, 3, -342}, {63, 62, 337}})
    EXPECT_EQ(div352(c.i, c.d), c.want) << c.i << "/" << c.d;
  struct Row {
    int z, d, want;
  };
  for (const Row& r : {Row{511, 0, 127}, {-256, 0, -128}, {100, 10, 127}, {50, 20, 39},
                       {-5, 1, -53}, {-100, 63, -25}, {3, 63, 0}, {0, 0, 0}})
    EXPECT_EQ(div32(r.z, r.d), r.want) << r.z << "/" << r.d;
}

TEST_F(VoxelFixture, TheLandscapeFillsEveryCellWithinItsRange) {
  makelandscape();
  std::vector<std::uint16_t> first;
  for (int y = 0; y < kLandSize; ++y)
    for (int x = 0; x < kLandSize; ++x) {
      const std::uint16_t h = landheight(x, y);
      ASSERT_GE(h, kMinHeight) << x << "," << y;
      ASSERT_LE(h, kMaxHeight) << x << "," << y;
      first.push_back(h);
    }
  EXPECT_EQ(landheight(0, 0), 1600);
  EXPECT_EQ(landheight(256, -256), 1600) << "coordinates wrap";
  // The same landscape every time; hills and valleys, not a flat sheet.
  makelandscape();
  int differ = 0;
  for (int y = 0; y < kLandSize; ++y)
    for (int x = 0; x < kLandSize; ++x) differ += landheight(x, y) != first[static_cast<std::size_t>(y * kLandSize + x)];
  EXPECT_EQ(differ, 0);
  const auto [lo, hi] = std::minmax_element(first.begin(), first.end());
  EXPECT_GT(*hi - *lo, 800);
}

// A corner sum below the offset gives a low height, never one wrapped round to the top.
TEST_F(VoxelFixture, NewHeightsFloorAndClamp) {
  for (int k = 0; k < 500; ++k) {
    const std::uint16_t low = landoffset(0, 4, 100);
    EXPECT_GE(low, 1);
    EXPECT_LE(low, 25);
    const std::uint16_t high = landoffset(2 * 2043, 2, 100);
    EXPECT_GE(high, 1993);
    EXPECT_LE(high, 2043);
    const std::uint16_t mid = landoffset(4000, 4, 200);
    EXPECT_GE(mid, 950);
    EXPECT_LE(mid, 1050);
  }
}

TEST_F(VoxelFixture, TheEyeStaysAboveTheGroundUnderIt) {
  struct Case {
    std::uint16_t ground;
    std::uint32_t zobs, want;
  };
  const Case cases[] = {{2043, 100, 319}, {800, 100, 184}, {800, 300, 300}, {1, 0, 84}, {1880, 0, 319}};
  light(5);
  for (const Case& c : cases) {
    flat(c.ground);
    cam.zobs = c.zobs;
    voxel();
    EXPECT_EQ(cam.zobs, c.want) << c.ground;
    std::fill(frame().begin(), frame().end(), std::uint8_t{0});
  }
}

TEST_F(VoxelFixture, TheCameraMovesOnEverySecondFramestep) {
  sd_regs[1] = 3;
  sd_regs[2] = 255;  // one cell back per move
  sd_regs[3] = 1;
  sd_regs[4] = 20;   // eye target 120
  cam.xp = 0x1234;
  cam.yp = 0x0100;
  cam.zobs = 123;
  const std::int32_t want_dir[6] = {1, 1, 2, 2, 3, 3};
  const std::uint32_t want_z[6] = {122, 122, 121, 121, 120, 120};
  for (int n = 0; n < 6; ++n) {
    camerastep();
    EXPECT_EQ(cam.dir, want_dir[n]) << n;
    EXPECT_EQ(cam.zobs, want_z[n]) << n;
  }
  EXPECT_EQ(cam.xp, 0x123D) << "byte additions: the high byte stays";
  EXPECT_EQ(cam.yp, 0x01FD);
  // Standing still at the target; then turning back through 0.
  sd_regs[1] = sd_regs[2] = sd_regs[3] = 0;
  camerastep();
  camerastep();
  EXPECT_EQ(cam.zobs, 120u) << "no move once at the target";
  EXPECT_EQ(cam.xp, 0x123D);
  EXPECT_EQ(cam.yp, 0x01FD);
  EXPECT_EQ(cam.dir, 3);
  sd_regs[3] = 255;
  cam.dir = 0;
  camerastep();
  EXPECT_EQ(cam.dir, 255);
}

// Over flat ground: only the tops of span columns are drawn, never in columns 318 and 319 or
// from depth row 0, and projections outside the frame are left out; the copy to the screen
// fills each column down from its first drawn pixel and leaves the frame empty.
TEST_F(VoxelFixture, RendererDrawsSpanTopsInsideTheFrame) {
  flat(800);
  light(77);
  cam.zobs = 300;
  voxel();
  EXPECT_EQ(spanw, 6) << "the last depth row's span";
  int drawn = 0;
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) {
      const std::uint8_t v = px(x, y);
      ASSERT_TRUE(v == 0 || v == 77) << x << "," << y;
      if (v == 0) continue;
      ++drawn;
      EXPECT_LT(x, 318);
    }
  EXPECT_GT(drawn, 300);
  // Flat ground 300 - 100 = 200 eighths below the eye: depth d lands on row
  // 100 + 6400 / (2d + 1), which lies below the frame for the depths nearer than 32.
  for (int x = 0; x < 318; ++x)
    for (int y = 0; y < kFrameH; ++y)
      if (px(x, y) != 0) {
        bool some_depth = false;
        for (int d = 32; d < kDepths; ++d) some_depth |= 100 + 6400 / (2 * d + 1) == y;
        EXPECT_TRUE(some_depth) << x << "," << y;
      }

  vpc::Regs r;
  r.set_ax(0x13);
  vpc::int86(0x10, r);
  int first[kFrameW];
  for (int x = 0; x < kFrameW; ++x) {
    first[x] = kFrameH;
    for (int y = kFrameH - 1; y >= 0; --y)
      if (px(x, y) != 0) first[x] = y;
  }
  voxelblit();
  for (int x = 0; x < kFrameW; x += 7)
    for (int y = 0; y < kFrameH; ++y)
      EXPECT_EQ(m.vga.plane_byte(x % 4, static_cast<std::uint32_t>((y * kFrameW + x) & ~3)), y < first[x] ? 0 : 77) << x << "," << y;
  for (std::uint8_t v : frame()) ASSERT_EQ(v, 0);
}

TEST_F(VoxelFixture, FilldownCarriesEachColourDownItsColumn) {
  px(3, 10) = 5;
  px(3, 50) = 9;
  px(319, 199) = 4;
  filldown();
  for (int y = 0; y < kFrameH; ++y) EXPECT_EQ(px(3, y), y < 10 ? 0 : y < 50 ? 5 : 9) << y;
  EXPECT_EQ(px(319, 198), 0);
  EXPECT_EQ(px(319, 199), 4);
  EXPECT_EQ(px(4, 100), 0);
}

// A single hot pixel through one pass of each filter. Fire (k = -319) spreads it to the three
// pixels above with a quarter less one; smoke (k = +321) filters in place as it goes, so the
// pixel's smear runs on down the frame in the same pass.
TEST_F(VoxelFixture, BurnpassOnASingleHotPixel) {
  const int at = 100 * kFrameW + 50;
  struct Spot {
    int offset, value;
  };
  struct Case {
    const char* what;
    std::int32_t k;
    std::uint8_t v;
    std::vector<Spot> want;  // every other byte of the frame and its slack stays 0
  };
  const Case cases[] = {
      {"fire, 255", -319, 255, {{0, 62}, {-321, 62}, {-320, 62}, {-319, 62}}},
      {"fire, 8", -319, 8, {{0, 1}, {-321, 1}, {-320, 1}, {-319, 1}}},
      {"fire, 7 is too faint", -319, 7, {}},
      {"fire, 3 adds nothing", -319, 3, {}},
      {"smoke, 255", 321, 255,
       {{0, 62}, {319, 14}, {320, 14}, {321, 14},
        {638, 2}, {639, 5}, {640, 8}, {641, 5}, {642, 2},
        {959, 2}, {960, 3}, {961, 2}}},
  };
  for (const Case& c : cases) {
    auto f = frame(kFrameBytes + 400);
    std::fill(f.begin(), f.end(), std::uint8_t{0});
    f[at] = c.v;
    burnpass(320, 63680, c.k);
    std::vector<int> want(f.size(), 0);
    for (const Spot& s : c.want) want[static_cast<std::size_t>(at + s.offset)] = s.value;
    for (std::size_t i = 0; i < f.size(); ++i) ASSERT_EQ(f[i], want[i]) << c.what << " at " << static_cast<int>(i) - at;
  }
}

// The ends of the passes: fire leaves row 199 (but its first byte) as it was, smoke leaves rows
// 0 and 1 and the first byte of row 2, and reaches 321 bytes past the frame.
TEST_F(VoxelFixture, BurnpassEdges) {
  struct Case {
    std::int32_t k;
    int first, last;  // the bytes the pass rewrites (each one darker than before)
  };
  for (const Case& c : {Case{-319, 1, 63680}, Case{321, 641, 64320}}) {
    auto f = frame(kFrameBytes + 400);
    std::fill(f.begin(), f.end(), std::uint8_t{100});
    burnpass(320, 63680, c.k);
    for (int i = 0; i < static_cast<int>(f.size()); ++i) {
      if (i >= c.first && i <= c.last) {
        ASSERT_LT(f[static_cast<std::size_t>(i)], 100) << c.k << " at " << i;
      } else {
        ASSERT_EQ(f[static_cast<std::size_t>(i)], 100) << c.k << " at " << i;
      }
    }
  }
}

// Entering a voxel part clears its frame (part 5 the 64000 bytes it shows, parts 6 and 7 the
// first 64 KB of the work buffer), so no other part's leftovers show, even when the part
// returns at once.
TEST_F(VoxelFixture, EntryClearsTheFrame) {
  struct Case {
    void (*main)();
    std::uint32_t cleared;
  };
  for (const Case& c : {Case{&mainvoxel, kFrameBytes}, Case{&mainvoxelfire, 65536}, Case{&mainvoxelclouds, 65536}}) {
    auto f = frame(65536 + 16);
    std::fill(f.begin(), f.end(), std::uint8_t{0xAB});
    sync[0] = 0;
    c.main();
    for (std::uint32_t i = 0; i < f.size(); ++i) ASSERT_EQ(f[i], i < c.cleared ? 0 : 0xAB) << i;
  }
}

}  // namespace
}  // namespace modshow
