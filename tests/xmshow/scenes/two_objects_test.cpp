// The two-objects scene: the tick-window script worked through by hand, the drop index held
// inside its table, the wave offset, and the merged face list.
#include "xmshow/scenes/two_objects.h"

#include <gtest/gtest.h>

#include <vector>

#include "vpc/machine/machine.h"
#include "xmshow/render/mesh_arrays.h"
#include "xmshow/scenes/wave.h"
#include "xmshow/show/show.h"

namespace {

using namespace xmshow;

class TwoObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_show_state();
    reset_two_objects();
    start();
  }
  // The init's start values.
  static void start() {
    two_objects_scene = {};
    two_objects_scene.tilt_a = 20;
    two_objects_scene.scale_a = 27000;
    two_objects_scene.scale_b = 80000;
  }
  // Updates one tick apart from the current last tick up to `tick`, in position `position`.
  static void run_to(std::uint32_t tick, std::uint32_t position) {
    show_state.music_position = position;
    for (std::uint32_t t = two_objects_scene.last_tick + 1; t <= tick; ++t) {
      show_state.frame_tick = t;
      scene_two_objects_update();
    }
  }
  vpc::Machine machine;
};

TEST_F(TwoObjects, FirstFallSwaysAndDropsThenTick504RunsNothingButTheAngle) {
  run_to(503, 47);
  const two_objects_scene_vars& s = two_objects_scene;
  EXPECT_EQ(s.sway_ticks, 503u);
  EXPECT_EQ(s.phase_x, 754u);
  EXPECT_EQ(s.drop_index, 50u);
  EXPECT_EQ(s.drop_peak, 50u);
  EXPECT_EQ(s.angle, 503u * 3 % 360);
  run_to(504, 47);
  EXPECT_EQ(s.sway_ticks, 503u);
  EXPECT_EQ(s.phase_x, 754u);
  EXPECT_EQ(s.angle, 504u * 3 % 360);
}

TEST_F(TwoObjects, Position50LiftsOneStepPerFiveTicksDownToOne) {
  run_to(503, 49);
  run_to(600, 50);  // the lift counts every tick in position 50, 504 included
  const two_objects_scene_vars& s = two_objects_scene;
  EXPECT_EQ(s.lift_ticks, 97u);
  EXPECT_EQ(s.drop_index, 50u - 97 / 5);
  run_to(1000, 50);
  EXPECT_EQ(s.drop_index, 1u) << "once lift_ticks / 5 reaches the peak the index stays";
}

TEST_F(TwoObjects, ShapeWindowSwaysAtDoubleRateAndTakesTheSecondShape) {
  object_b = object_vertices{};
  object_b_second_shape.x[17] = 123;
  run_to(1330, 47);
  const std::uint32_t sway = two_objects_scene.sway_ticks;
  run_to(1340, 48);  // P < 51: the sway step and the shape step both add the ticks
  const two_objects_scene_vars& s = two_objects_scene;
  EXPECT_EQ(s.sway_ticks, sway + 20);
  EXPECT_EQ(s.bob_ticks, 10u);
  EXPECT_EQ(s.drop_index, 1u);
  EXPECT_EQ(s.saved_phase_x, s.phase_x);
  EXPECT_EQ(object_b.x[17], 123) << "restore_object ran";
}

TEST_F(TwoObjects, LaterWindowsMoveAThenBobThenShrinkBoth) {
  struct Case {
    std::uint32_t tick;
    std::int32_t tilt_a, scale_a, z_offset, scale_b;
    std::uint32_t phase_y;
  };
  // Positions past 51 from tick 505 on; one tick per update. The pause (1681-1749) zeroes the
  // bobbing, which then counts from 1751 to 2519; the shrink counts from 2521.
  const Case cases[] = {
      {1700, 20 + static_cast<std::int32_t>(20 / 8.2), 27000 - 16 * 20, 10, 80000, 0},
      {1760, 20 + static_cast<std::int32_t>(80 / 8.2), 27000 - 16 * 80, 40, 80000, 10},
      {2239, 20 + static_cast<std::int32_t>(559 / 8.2), 27000 - 16 * 559, 279, 80000, 489},
      {2530, 90 - 1, 17784 - 20 * 10, 279, 80000 - 80 * 10, 769},
      {3079, 90 - 55, 17784 - 20 * 559, 279, 80000 - 80 * 559, 769},
  };
  run_to(504, 47);
  run_to(1680, 52);
  for (const Case& c : cases) {
    run_to(c.tick, 53);
    const two_objects_scene_vars& s = two_objects_scene;
    EXPECT_EQ(s.tilt_a, c.tilt_a) << "t " << c.tick;
    EXPECT_EQ(s.scale_a, c.scale_a) << "t " << c.tick;
    EXPECT_EQ(s.z_offset, c.z_offset) << "t " << c.tick;
    EXPECT_EQ(s.scale_b, c.scale_b) << "t " << c.tick;
    EXPECT_EQ(s.phase_y, c.phase_y) << "t " << c.tick;
  }
}

TEST_F(TwoObjects, DropIndexNeverPassesTheTable) {
  // Long gaps between updates put the fall past the table's end: the index stays at 73.
  struct Case {
    std::uint32_t last, tick;
  };
  for (const Case c : {Case{0, 503}, Case{0, 800}, Case{1331, 1679}}) {
    start();
    two_objects_scene.last_tick = c.last;
    two_objects_scene.bob_ticks = 800;
    show_state.music_position = 47;
    show_state.frame_tick = c.tick;
    scene_two_objects_update();
    EXPECT_LE(two_objects_scene.drop_index, 73u) << c.last << "->" << c.tick;
  }
  start();
  two_objects_scene.last_tick = 0;
  show_state.frame_tick = 500;
  show_state.music_position = 47;
  two_objects_scene.sway_ticks = 2000;
  scene_two_objects_update();
  EXPECT_EQ(two_objects_scene.drop_index, 73u);
}

TEST_F(TwoObjects, OffsetByWaveAddsOneShiftedSample) {
  struct Case {
    std::uint32_t phase;
    std::int16_t added;
  };
  const Case cases[] = {
      {0, static_cast<std::int16_t>(wave_sine_table[0] >> 10)},
      {1024, static_cast<std::int16_t>(wave_sine_table[0] >> 10)},
      {1023, 0},
      {127, 63},
      {383, -64},
  };
  for (const Case& c : cases) {
    std::vector<std::int16_t> a = {10, -10, 5};
    offset_by_wave(a, c.phase, 2);
    EXPECT_EQ(a[0], 10 + c.added) << c.phase;
    EXPECT_EQ(a[1], -10 + c.added) << c.phase;
    EXPECT_EQ(a[2], 5) << "past the count";
  }
}

}  // namespace
