// The landscape: the grid and faces by rule, the height sampling and texture coordinates, the
// update's bounce, zoom and glow worked through by hand, and the glow palette on the DAC.
#include "xmshow/scenes/landscape.h"

#include <gtest/gtest.h>

#include "tests/xmshow/render/test_mesh.h"
#include "vpc/core/fault.h"
#include "vpc/machine/machine.h"
#include "vpc/pc.h"
#include "xmshow/render/transform.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace {

using namespace xmshow;

TEST(LandscapeGrid, FollowsItsRuleWithTheRepeatedAndDegenerateFaces) {
  EXPECT_EQ(grid_x[0], -1080);
  EXPECT_EQ(grid_x[29], -1080 + 70 * 29);
  EXPECT_EQ(grid_y[29], -1080);
  EXPECT_EQ(grid_y[30 * 29], -1080 + 70 * 29);
  const auto same = [](const face_record& f, int a, int b, int c) {
    return f.first == a && f.second == b && f.third == c && f.slot == 1;
  };
  EXPECT_TRUE(same(landscape_faces[0], 0, 1, 31));
  EXPECT_TRUE(same(landscape_faces[1], 0, 30, 31));
  const int i = 30 * 28 + 28;  // the last cell
  EXPECT_TRUE(same(landscape_faces[1680], i, i + 1, i + 31));
  EXPECT_TRUE(same(landscape_faces[1681], i, i + 30, i + 31));
  // 1682 on: second faces of cells (0, 0), (0, 1) ... each followed by (0, 0, 0); the last
  // repeated one is that of cell (2, 0).
  EXPECT_TRUE(same(landscape_faces[1682], 0, 30, 31));
  EXPECT_TRUE(same(landscape_faces[1683], 0, 0, 0));
  EXPECT_TRUE(same(landscape_faces[1684], 1, 31, 32));
  EXPECT_TRUE(same(landscape_faces[1682 + 2 * 29], 30, 60, 61));  // cell (1, 0)
  EXPECT_TRUE(same(landscape_faces[1798], 60, 90, 91));           // cell (2, 0)
  EXPECT_TRUE(same(landscape_faces[1799], 0, 0, 0));
}

class Landscape : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill(std::begin(block_selectors), std::end(block_selectors), std::uint16_t{0});
    block_selectors[2] = render_test::make_block(machine);
    reset_show_state();
    reset_landscape();
  }
  vpc::Machine machine;
};

TEST_F(Landscape, SamplesThirtyRowsOf320AndTurnsHeightsIntoDiagonalTexels) {
  auto block = vpc::mem(block_selectors[2], 0, kBlockBytes);
  for (std::uint32_t k = 0; k < kBlockBytes; ++k) block[k] = static_cast<std::uint8_t>(k * 7 + k / 320);
  const std::uint32_t offset = 320 * 161 + 261;  // the farthest corner the bounce reaches
  sample_heights(offset);
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 30; ++c) ASSERT_EQ(heights[30 * r + c], block[offset + 320 * r + c]) << r << "," << c;
  heights[0] = 0;
  heights[1] = 1;
  heights[2] = 255;
  landscape_texcoords();
  EXPECT_EQ(envmap_u[0], -1);  // low byte 255: texel (255, 255)
  EXPECT_EQ(envmap_v[1], -1);
  EXPECT_EQ(envmap_u[2], -128);  // 255 / 2 = 127: texel (128, 128)
  EXPECT_EQ(envmap_v[2], -128);
  EXPECT_THROW(sample_heights(kBlockBytes - 100), vpc::Fault);
}

TEST_F(Landscape, UpdateBouncesTheWindowAndZoomsInPositions31And32) {
  struct Case {
    std::int32_t x, y, step_x, step_y;
    std::uint32_t position, zoom_before, last, tick;
    std::int32_t want_x, want_y, want_step_x, want_step_y;
    std::uint32_t tilt;
    std::int32_t scale;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 29, 0, 0, 1, 1, 1, 1, 1, 30, 20000},          // the first update
      {261, 50, 1, 1, 29, 0, 0, 1, 260, 51, -1, 1, 30, 20000},   // 261 turns back
      {260, 50, 1, 1, 29, 0, 0, 1, 261, 51, 1, 1, 30, 20000},    // 260 does not
      {100, 161, 1, 1, 30, 0, 0, 1, 101, 160, 1, -1, 30, 20000}, // 161 turns back
      {100, 9, -1, -1, 30, 0, 0, 1, 99, 10, -1, 1, 30, 20000},   // 9 turns down
      {19, 50, -1, 1, 29, 0, 0, 1, 20, 51, 1, 1, 30, 20000},     // 19 turns right
      {50, 50, 1, 1, 31, 10, 5, 7, 51, 51, 1, 1, 32, 19760},     // zoom_ticks 12
      {50, 50, 1, 1, 32, 1648, 0, 2, 51, 51, 1, 1, 0, 20000 - 20 * 1650},  // 1650 / 5 + 30 = 360
      {50, 50, 1, 1, 32, 1650, 0, 5, 51, 51, 1, 1, 1, 20000 - 20 * 1655},  // past 360: round again
      {50, 50, 1, 1, 33, 1650, 0, 5, 51, 51, 1, 1, 30, 20000},   // outside 31-32: the rest values
  };
  for (const Case& c : cases) {
    landscape_scene = {c.x, c.y, c.step_x, c.step_y, c.zoom_before, 0, 0, 0, c.last};
    show_state.music_position = c.position;
    show_state.frame_tick = c.tick;
    scene_landscape_update();
    const landscape_scene_vars& s = landscape_scene;
    EXPECT_EQ(s.window_x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(s.window_y, c.want_y) << c.x << "," << c.y;
    EXPECT_EQ(s.step_x, c.want_step_x) << c.x << "," << c.y;
    EXPECT_EQ(s.step_y, c.want_step_y) << c.x << "," << c.y;
    EXPECT_EQ(s.tilt, c.tilt) << "zoom " << s.zoom_ticks;
    EXPECT_LE(s.tilt, 360u);
    EXPECT_EQ(s.scale, c.scale) << "zoom " << s.zoom_ticks;
    EXPECT_EQ(s.last_tick, c.tick);
  }
}

TEST_F(Landscape, GlowFadesFromItsSyncAndUploadsItsPalette) {
  struct Case {
    std::int32_t ticks_before;
    std::uint32_t d;
    std::int32_t strength, level;
    bool uploads;
    int upload_level;
  };
  const Case cases[] = {
      {0, 1, 248, 49, true, 49},
      {162, 1, 5, 1, true, 1},
      {163, 1, 4, 0, false, 0},   // level 0: no upload, the toggling stops
      {166, 1, 0, 0, false, 0},   // -0.5 truncates to 0: the glow stops without the level-0 upload
      {166, 2, -2, 0, true, 0},   // negative: the plain copy is uploaded
  };
  for (const Case& c : cases) {
    // A palette with red and blue near their caps in entry 1, and a marker in the DAC.
    for (int i = 0; i < 768; ++i) slot_palettes[0][i] = static_cast<std::uint8_t>(i % 50);
    slot_palettes[0][3] = 61;
    slot_palettes[0][5] = 63;
    machine.vga.set_dac(129, 1, 2, 3);
    show_state.glow_active = 1;
    show_state.glow_strength = 250;
    show_state.glow_ticks = c.ticks_before;
    show_state.glow_level = 7;
    landscape_scene = {30, 30, 1, 1, 0, 30, 20000, 0, 100};
    show_state.music_position = 29;
    show_state.frame_tick = 100 + c.d;
    scene_landscape_update();
    EXPECT_EQ(show_state.glow_strength, c.strength) << c.ticks_before;
    EXPECT_EQ(show_state.glow_level, c.level) << c.ticks_before;
    const auto& dac = machine.vga.dac();
    if (!c.uploads) {
      EXPECT_EQ(dac[129 * 3 + 0], 1) << c.ticks_before << ": no upload";
      continue;
    }
    // Entry 1 of the palette at DAC 129: red 61 + level/2 and blue 63 + level held at 60.
    EXPECT_EQ(dac[129 * 3 + 0], 60) << c.ticks_before;
    EXPECT_EQ(dac[129 * 3 + 1], slot_palettes[0][4]) << "green is copied";
    EXPECT_EQ(dac[129 * 3 + 2], 60) << c.ticks_before;
    // Entry 10: 30, 31, 32 -> 30 + level/2, 31, 32 + level (each at most 60).
    EXPECT_EQ(dac[138 * 3 + 0], std::min(60, 30 + (c.upload_level >> 1))) << c.ticks_before;
    EXPECT_EQ(dac[138 * 3 + 2], std::min(60, 32 + c.upload_level)) << c.ticks_before;
  }
}

TEST_F(Landscape, GlowPaletteLeavesTheLogoEntry) {
  for (int i = 0; i < 768; ++i) slot_palettes[0][i] = 20;
  machine.vga.set_dac(255, 48, 0, 0);
  glow_palette(50);
  const auto& dac = machine.vga.dac();
  EXPECT_EQ(dac[254 * 3 + 0], 45);
  EXPECT_EQ(dac[254 * 3 + 1], 20);
  EXPECT_EQ(dac[254 * 3 + 2], 60);
  EXPECT_EQ(dac[255 * 3 + 0], 48) << "DAC 255 is not written";
  EXPECT_EQ(dac[255 * 3 + 2], 0);
}

}  // namespace
