// The water scene: the ripples travelling out from the centre, their heights on the surface,
// the rise, sink and beat of the update worked through by hand, the disc by its rule, and the
// reflection staying within the texture target's limits.
#include "xmshow/scenes/water.h"

#include <gtest/gtest.h>

#include "vpc/machine/machine.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/transform.h"
#include "xmshow/scenes/wave.h"
#include "xmshow/show/show.h"

namespace {

using namespace xmshow;

class Water : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_show_state();
    reset_water();
  }
  vpc::Machine machine;
};

TEST_F(Water, WaveStepInjectsAtTheCentreAndHalvesOnTheWayOut) {
  wave_step(11);
  EXPECT_EQ(wave_points[0][0], 804 >> 11);  // 0
  EXPECT_EQ(wave_phase, 50u);
  wave_step(11);
  for (int r = 0; r < kWaterArms; ++r) {
    ASSERT_EQ(wave_points[r][0], wave_sine_table[50] >> 11) << r;
    ASSERT_EQ(wave_points[r][1], 0) << r;
  }
  // A value walking out: halved into point 10, again into 13 and 17.
  struct Case {
    std::int16_t value;
    int from, to;
    std::int16_t arrives;
  };
  const Case cases[] = {
      {40, 9, 10, 20}, {40, 12, 13, 20}, {40, 16, 17, 20}, {40, 10, 11, 40},
      {-1, 9, 10, -1},  // odd negatives halve toward minus infinity
      {-3, 9, 10, -2},  {80, 0, 17, 10},  {80, 0, 19, 10},
  };
  for (const Case& c : cases) {
    reset_water();
    for (auto& row : wave_points) row[c.from] = c.value;
    for (int k = c.from; k < c.to; ++k) wave_step(11);
    EXPECT_EQ(wave_points[7][c.to], c.arrives) << c.value << " from " << c.from << " to " << c.to;
  }
  // The phase wraps in 32 bits; the index is taken modulo 1024.
  wave_phase = 0xFFFFFFF0u;
  wave_step(10);
  EXPECT_EQ(wave_points[0][0], wave_sine_table[0xFFFFFFF0u % 1024] >> 10);
  EXPECT_EQ(wave_phase, 0xFFFFFFF0u + 50);
}

TEST_F(Water, HeightsAreTheRipplesPlus40AndTheSurfaceMovesDown20Rows) {
  for (int r = 0; r < kWaterArms; ++r)
    for (int c = 0; c < kArmPoints; ++c) wave_points[r][c] = static_cast<std::int16_t>(c - r);
  wave_to_heights();
  EXPECT_EQ(model_z[0], 40);
  EXPECT_EQ(model_z[20 * 3 + 5], 42);
  EXPECT_EQ(model_z[399], 40);
  for (int i = 0; i < 401; ++i) screen_y[i] = static_cast<std::int16_t>(i);
  shift_water_down();
  EXPECT_EQ(screen_y[0], 20);
  EXPECT_EQ(screen_y[399], 419);
  EXPECT_EQ(screen_y[400], 400) << "only the water's 400 points";
}

TEST_F(Water, UpdateRisesSinksAndBeats) {
  struct Case {
    std::uint32_t last, tick;
    std::uint32_t rise_before, sink_before;
    std::int32_t y, tilt;
  };
  // One tick per update, from the accumulators the steps would have reached; the offset and
  // tilt stand at 0 before the update, so a step that does not run leaves them there.
  const Case cases[] = {
      {0, 1, 0, 0, -49, 30},          // 1 x 25/143 - 50 = -49.83, truncated toward zero
      {286, 287, 286, 0, 0, 89},      // 287 x 25/143 - 50 = 0.17 -> 0; 287 x 5/24 + 30 = 89.8 -> 89
      {287, 288, 287, 0, 0, 0},       // t = 288: the rise no longer runs
      {504, 505, 287, 0, 0, 89},      // one tick into the sink: -0.17 -> 0 and 90 - 0.2 -> 89
      {790, 791, 287, 286, -50, 30},  // 287 x 25/143 = 50.2; 90 - 59.8 = 30.2
      {791, 792, 287, 287, 0, 0},     // 792: the sink no longer runs
  };
  for (const Case& c : cases) {
    water_scene = {0, 0, c.rise_before, c.sink_before, 1, 0, 11, 0, 0, c.last};
    show_state.frame_tick = c.tick;
    scene_water_update();
    EXPECT_EQ(water_scene.y_offset, c.y) << "t " << c.tick;
    EXPECT_EQ(water_scene.tilt, c.tilt) << "t " << c.tick;
  }
}

TEST_F(Water, BeatCycleRunsFromTheFirstRowAbove32) {
  struct Case {
    std::uint32_t rows[6];
    std::uint32_t shifts[6];
  };
  const Case cases[] = {
      {{40, 40, 40, 40, 40, 40}, {10, 10, 10, 11, 10, 10}},
      {{20, 20, 20, 20, 20, 20}, {11, 11, 11, 11, 11, 11}},
      {{40, 20, 20, 20, 20, 20}, {10, 10, 10, 11, 11, 11}},  // a begun cycle runs to its end
      {{33, 32, 33, 33, 33, 33}, {10, 10, 10, 11, 10, 10}},
  };
  for (const Case& c : cases) {
    reset_water();
    water_scene = {-50, 30, 0, 0, 1, 0, 11, 0, 0, 0};
    for (int k = 0; k < 6; ++k) {
      show_state.music_row = c.rows[k];
      show_state.frame_tick = 1000 + k;
      scene_water_update();
      EXPECT_EQ(water_scene.wave_shift, c.shifts[k]) << "update " << k << " row " << c.rows[k];
    }
  }
}

TEST(WaterDisc, ArmsStartAtTheCentreAndCloseTheDisc) {
  const water_surface& w = water_disc();
  for (int r = 0; r < kWaterArms; ++r) {
    EXPECT_EQ(w.x[20 * r], 0);
    EXPECT_EQ(w.y[20 * r], 0);
    EXPECT_EQ(w.z[20 * r + 7], 40);
  }
  // Arm 19 lies on arm 0: the faces between arms 18 and 19 close the disc.
  for (int c = 0; c < kArmPoints; ++c) {
    EXPECT_EQ(w.x[19 * 20 + c], w.x[c]);
    EXPECT_EQ(w.y[19 * 20 + c], w.y[c]);
  }
  for (int i = 0; i < kWaterVertices; ++i) {
    ASSERT_GE(std::min(w.u[i], w.v[i]), 0);
    ASSERT_LE(std::max(w.u[i], w.v[i]), 255);
  }
  EXPECT_EQ(w.faces[0].first, 0);
  EXPECT_EQ(w.faces[0].second, 1);
  EXPECT_EQ(w.faces[0].third, 21);
  EXPECT_EQ(w.faces[1].third, 20);
  EXPECT_EQ(w.faces[721].first, 20 * 18 + 18);
  EXPECT_EQ(w.faces[721].second, 20 * 18 + 18 + 21);
}

// The reflection goes through the texture-target family (at most 1048 listed faces, every
// vertex inside 256 x 256): at every angle the spin reaches it keeps within both.
TEST(WaterReflection, StaysInsideTheTextureTargetAtEveryAngle) {
  vpc::Machine machine;
  const mesh& m = water_object();
  std::vector<std::int16_t> sx(kWaterObjectVertices), sy(kWaterObjectVertices);
  for (int a = 0; a < 360; a += 3) {
    load_mesh(m);
    rotate_object_envmap(360 - a, a, 90, 49000, kWaterObjectVertices);
    project_points_tex(rotated_x, rotated_y, rotated_z, sx, sy, kWaterObjectVertices);
    for (int i = 0; i < kWaterObjectVertices; ++i) {
      ASSERT_TRUE(sx[i] >= 0 && sx[i] < 256 && sy[i] >= 0 && sy[i] < 256) << "angle " << a;
    }
    build_face_list_tex(rotated_z, m.faces, face_list_buffer, sx, sy, m.face_count(), kWaterObjectVertices);
    ASSERT_LE(visible_face_count_tex, 1048) << "angle " << a;
    ASSERT_GT(visible_face_count_tex, 500) << "angle " << a;
  }
}

}  // namespace
