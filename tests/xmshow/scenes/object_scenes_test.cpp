// The object scenes: their updates worked through by hand (frame tick and music position in,
// the scene's fields out), the path and meshes they draw, and the block-object frame.
#include "xmshow/scenes/object_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "tests/xmshow/render/test_mesh.h"
#include "vpc/machine/machine.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/rasteriser.h"
#include "xmshow/render/transform.h"
#include "xmshow/scenes/object_meshes.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/scenes/small_object.h"
#include "xmshow/scenes/two_objects_meshes.h"
#include "xmshow/scenes/wave.h"
#include "xmshow/scenes/water_meshes.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace {

using namespace xmshow;

void at(std::uint32_t tick, std::uint32_t position = 0) {
  show_state.frame_tick = tick;
  show_state.music_position = position;
}

TEST(EnvmapUpdate, PathDepthAndSpinFollowTheFrameTick) {
  struct Case {
    std::uint32_t spin_before, last_before, tick;
    std::int32_t z_before;
    std::int32_t z;
    std::uint32_t spin, angle;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 0, 1, 0},           // first tick
      {10, 290, 300, 7, 7, 20, 10},    // t = 300: z keeps its value
      {0, 304, 305, 0, 0, 1, 0},       // -0.5 truncates to 0
      {0, 309, 310, 0, -1, 1, 0},      // one unit away every 10 ticks
      {0, 1299, 1300, 0, -100, 1, 0},
      {718, 98, 100, 0, 0, 0, 0},      // 718 + 2 reaches 720: back to 0, the excess dropped
      {719, 99, 100, 0, 0, 0, 0},      // 719 + 1 as well
      {719, 97, 100, 0, 0, 0, 0},      // 719 + 3 = 722: still 0, not 2
      {700, 90, 100, 0, 0, 710, 355},
  };
  for (const Case& c : cases) {
    reset_object_scenes();
    envmap_scene.spin_ticks = c.spin_before;
    envmap_scene.last_tick = c.last_before;
    envmap_scene.z_offset = c.z_before;
    at(c.tick);
    scene_envmap_object_update();
    const envmap_scene_vars& s = envmap_scene;
    EXPECT_EQ(s.z_offset, c.z) << "t " << c.tick;
    EXPECT_EQ(s.spin_ticks, c.spin) << "t " << c.tick;
    EXPECT_EQ(s.angle, c.angle) << "t " << c.tick;
    EXPECT_EQ(s.last_tick, c.tick);
    EXPECT_EQ(s.screen_offset_x, envmap_path_x[(2 * c.tick) % kMotionEntries]);
    EXPECT_EQ(s.screen_offset_y, envmap_path_y[(2 * c.tick) % kMotionEntries]);
  }
}

TEST(EnvmapPath, StartsAt49And86StaysInRangeAndClosesOnItself) {
  EXPECT_EQ(envmap_path_x[0], 49);
  EXPECT_EQ(envmap_path_y[0], 86);
  for (int k = 0; k < kMotionEntries; ++k) {
    ASSERT_GE(std::min(envmap_path_x[k], envmap_path_y[k]), -100) << k;
    ASSERT_LE(std::max(envmap_path_x[k], envmap_path_y[k]), 99) << k;
    // A smooth path: one frame tick (two entries) moves it a few pixels at most, also across
    // the end of the table back to its start.
    const int next = (k + 2) % kMotionEntries;
    ASSERT_LE(std::abs(envmap_path_x[next] - envmap_path_x[k]), 3) << k;
    ASSERT_LE(std::abs(envmap_path_y[next] - envmap_path_y[k]), 3) << k;
  }
  // Beyond the 1451 ticks the table covers the update goes round it again.
  reset_object_scenes();
  at(1451 + 7);
  scene_envmap_object_update();
  EXPECT_EQ(envmap_scene.screen_offset_x, envmap_path_x[(2 * (1451 + 7)) % kMotionEntries]);
  EXPECT_EQ(envmap_scene.screen_offset_x, envmap_path_x[12]);
}

TEST(WobbleUpdate, GlidesInCountingUpdatesThenGrows) {
  struct Case {
    std::uint32_t last, tick;
    std::int32_t z_before;
    std::uint32_t grow_before;
    std::uint32_t step;
    std::int32_t x, y, z;
    std::uint32_t grow;
    std::int32_t scale;
  };
  const Case cases[] = {
      {0, 3, -800, 0, 0, -97, -100, -799, 0, 170000},
      {338, 339, -500, 0, 99, 2, -1, -499, 0, 170000},        // the last approach step
      {339, 340, -499, 0, 100, -97, -100, -499, 0, 170000},   // 100: neither step runs
      {342, 343, -499, 0, 100, -97, -100, -499, 0, 170000},
      {343, 344, -499, 0, 101, -97, -100, -499, 1, 170140},   // 101: growing starts
      {400, 410, -499, 60, 120, -97, -100, -499, 70, 170000 + 140 * 70},
      {0, 17000, 0, 0, 5000, -97, -100, 0, 17000, 170000 + 140 * 17000},
  };
  for (const Case& c : cases) {
    reset_object_scenes();
    wobble_scene = {-97, -100, c.z_before, 170000, 0, 0, 0, c.grow_before, 0, 0, c.last};
    at(c.tick);
    scene_wobble_object_update();
    const wobble_scene_vars& s = wobble_scene;
    EXPECT_EQ(s.approach_step, c.step) << "t " << c.tick;
    EXPECT_EQ(s.screen_offset_x, c.x) << "t " << c.tick;
    EXPECT_EQ(s.screen_offset_y, c.y) << "t " << c.tick;
    EXPECT_EQ(s.z_offset, c.z) << "t " << c.tick;
    EXPECT_EQ(s.grow_ticks, c.grow) << "t " << c.tick;
    EXPECT_EQ(s.scale, c.scale) << "t " << c.tick;
    EXPECT_EQ(s.wobble_ticks, c.tick - c.last);
    EXPECT_EQ(s.wobble_phase, (c.tick - c.last) / 3);
  }
}

TEST(WobbleUpdate, DepthStepCountsCallsNotTicksAndSpinDropsTheExcess) {
  reset_object_scenes();
  wobble_scene.z_offset = -800;
  // Two calls at the same tick, then one five ticks later: three steps.
  for (const std::uint32_t t : {10u, 10u, 15u}) {
    at(t);
    scene_wobble_object_update();
  }
  EXPECT_EQ(wobble_scene.z_offset, -797);
  wobble_scene.spin_ticks = 718;
  at(17);
  scene_wobble_object_update();
  EXPECT_EQ(wobble_scene.spin_ticks, 0u);
  EXPECT_EQ(wobble_scene.angle, 0u);
}

TEST(FinaleUpdate, ApproachesThenSpinsThenFliesOffInPosition78) {
  struct Case {
    std::uint32_t tick, position;
    std::int32_t z;
    std::uint32_t angle, move;
    std::int32_t drift;
  };
  // One tick per update from the init's values; the rows are consecutive updates.
  reset_object_scenes();
  finale_scene = {-5800, 0, 90, 270, 0, -5800, 0};
  const Case steps[] = {
      {0, 73, -5800, 90, 0, 0},       // the frame clock has not ticked
      {1, 73, -5753, 90, 1, 0},       // approach: -5800 + 47
      {129, 73, -5800 + 47 * 129, 90, 129, 0},
      {130, 73, -5800 + 47 * 129, 90, 129, 0},  // neither approach nor spin
      {131, 73, -5800 + 47 * 129, 90, 0, 0},    // spin: 270 + 1 = 271 -> 90
      {134, 73, -5800 + 47 * 129, 91, 0, 0},    // 274 / 3
      {140, 78, -5800 + 47 * 129 - 15 * 6, 91, 6, -6},  // fly-off, the spin stops
      {141, 78, -5800 + 47 * 129 - 15 * 7, 91, 7, -7},
  };
  for (const Case& c : steps) {
    at(c.tick, c.position);
    scene_finale_object_update();
    const finale_scene_vars& s = finale_scene;
    EXPECT_EQ(s.z_offset, c.z) << "t " << c.tick;
    EXPECT_EQ(s.finale_angle, c.angle) << "t " << c.tick;
    EXPECT_EQ(s.move_ticks, c.move) << "t " << c.tick;
    EXPECT_EQ(s.drift, c.drift) << "t " << c.tick;
  }
}

TEST(FinaleUpdate, FlyOffBeforeAnyApproachStartsFromTheStartDistance) {
  // Position 78 already at the first update, before the frame clock has ticked: the approach
  // has not run, and the fly-off starts from the init's start distance.
  reset_object_scenes();
  finale_scene = {-5800, 0, 90, 270, 0, -5800, 0};
  at(0, 78);
  scene_finale_object_update();
  EXPECT_EQ(finale_scene.z_offset, -5800);
  at(2, 78);  // both the approach and the fly-off add the two ticks
  scene_finale_object_update();
  EXPECT_EQ(finale_scene.approach_z, -5800 + 47 * 2);
  EXPECT_EQ(finale_scene.z_offset, -5800 + 47 * 2 - 15 * 4);
  EXPECT_EQ(finale_scene.drift, -4);
}

// Every mesh of these scenes: its counts, texture slot, vertex indices in range, and faces
// wound so that those facing the viewer pass the back-face test.
TEST(SceneMeshes, HaveTheirCountsSlotsAndOutwardFaces) {
  struct Case {
    const char* name;
    const mesh* m;
    int vertices, faces, slot;
    std::int32_t scale;  // the scale its scene rotates it at (normal length x scale ~ 115)
  };
  const Case cases[] = {
      {"envmap", &envmap_object(), 1356, 2603, 0, 110000},
      {"wobble", &wobble_object(), 290, 576, 4, 290000},  // midway through its growth
      {"finale", &finale_object(), 2969, 5704, 0, 40000},
      {"small", &small_object(), 256, 512, 4, 60000},
      {"water object", &water_object(), 851, 1702, 2, 49000},
      {"object A", &object_a().shape, 436, 836, 0, 0},
      {"object B", &object_b_mesh(), 400, 796, 1, 80000},
      {"object B second", &object_b_second_mesh(), 400, 796, 1, 80000},
  };
  vpc::Machine machine;
  for (const Case& c : cases) {
    const mesh& m = *c.m;
    ASSERT_EQ(m.vertices(), c.vertices) << c.name;
    ASSERT_EQ(m.face_count(), c.faces) << c.name;
    for (const face_record& f : m.faces) {
      ASSERT_EQ(f.slot, c.slot) << c.name;
      ASSERT_LT(std::max({f.first, f.second, f.third}), c.vertices) << c.name;
    }
    if (c.scale != 0) {
      for (int i = 0; i < m.vertices(); ++i) {
        const double len = std::hypot(m.nx[i], m.ny[i], m.nz[i]) * c.scale / 65536.0;
        ASSERT_NEAR(len, 115, 12) << c.name << " vertex " << i;
      }
    }
    // Every face is wound so that (b - a) x (c - a) points into the surface, away from its
    // vertices' normals: the side the back-face test keeps is the outside. (Faces flattened to
    // nothing by the rounding of their positions, at the tips of the finale's bar, are left out.)
    int wrong = 0;
    for (const face_record& f : m.faces) {
      const auto p = [&](int i) { return vec3{double(m.x[i]), double(m.y[i]), double(m.z[i])}; };
      const auto n = [&](int i) { return vec3{double(m.nx[i]), double(m.ny[i]), double(m.nz[i])}; };
      const vec3 turn = cross(p(f.second) - p(f.first), p(f.third) - p(f.first));
      wrong += dot(turn, n(f.first) + n(f.second) + n(f.third)) > 0;
    }
    EXPECT_LE(wrong, c.faces / 100) << c.name;
    // Seen from one side, it shows a good share of its faces, not all of them.
    load_mesh(m);
    rotate_object(20, 30, 0, 65536, m.vertices());
    project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, m.vertices());
    build_face_list_all(rotated_z, m.faces, face_list_buffer, screen_x, screen_y, m.face_count(), m.vertices());
    const int all = visible_face_count;
    build_face_list(rotated_z, m.faces, face_list_buffer, screen_x, screen_y, m.face_count(), m.vertices());
    EXPECT_GT(visible_face_count, all / 4) << c.name;
    EXPECT_LT(visible_face_count, all * 3 / 4) << c.name;
  }
}

vec3 corner(const std::int16_t* x, const std::int16_t* y, const std::int16_t* z, int i) {
  return {double(x[i]), double(y[i]), double(z[i])};
}

vec3 face_turn(const face_record& f, const std::int16_t* x, const std::int16_t* y,
               const std::int16_t* z) {
  const vec3 a = corner(x, y, z, f.first);
  return cross(corner(x, y, z, f.second) - a, corner(x, y, z, f.third) - a);
}

// The wobble repeats every 32 phases (its x and z wave steps 32 entries a phase and its y wave
// 16 through a table that repeats every 512); over all of them no face of the meshes it is
// applied to turns over, though neighbouring vertices slide 8 units and more against each other, and
// each mesh stays one closed surface (every edge joins two faces, wound opposite ways).
TEST(WobbledMeshes, NoFaceTurnsOverAnywhereInTheWobble) {
  struct wobbled {
    const char* name;
    const mesh* m;
  };
  const wobbled cases[] = {{"wobble blob", &wobble_object()}, {"small torus", &small_object()}};
  vpc::Machine machine;
  for (const wobbled& c : cases) {
    const mesh& m = *c.m;
    const int n = m.vertices();
    int turned = 0;
    double largest_slide = 0;
    for (std::uint32_t phase = 0; phase < 32; ++phase) {
      load_mesh(m);
      wobble_vertices(phase, static_cast<std::uint32_t>(n));
      for (const face_record& f : m.faces) {
        const vec3 before = face_turn(f, m.x.data(), m.y.data(), m.z.data());
        const vec3 after = face_turn(f, model_x, model_y, model_z);
        turned += dot(before, after) <= 0;
        const int v[] = {f.first, f.second, f.third};
        for (int k = 0; k < 3; ++k) {
          const int i = v[k], j = v[(k + 1) % 3];
          const vec3 now =
              corner(model_x, model_y, model_z, i) - corner(model_x, model_y, model_z, j);
          const vec3 was = corner(m.x.data(), m.y.data(), m.z.data(), i) -
                           corner(m.x.data(), m.y.data(), m.z.data(), j);
          const vec3 slide = now - was;
          largest_slide = std::max(largest_slide, std::sqrt(dot(slide, slide)));
        }
      }
    }
    EXPECT_EQ(turned, 0) << c.name;
    EXPECT_GE(largest_slide, 8.0) << c.name << ": the wobble bends it, not only moves it";
    std::map<std::pair<int, int>, int> edges;
    for (const face_record& f : m.faces) {
      const int v[] = {f.first, f.second, f.third};
      for (int k = 0; k < 3; ++k) ++edges[{v[k], v[(k + 1) % 3]}];
    }
    for (const auto& [edge, uses] : edges) {
      ASSERT_EQ(uses, 1) << c.name << " " << edge.first << "-" << edge.second;
      ASSERT_EQ(edges.count({edge.second, edge.first}), 1u)
          << c.name << " " << edge.first << "-" << edge.second;
    }
  }
}

// The finale approaches at 90 degrees on all three axes without turning: there the mark faces
// the viewer, its ring round and flat across the screen and its bar from the lower left to the
// upper right (rows grow downward), as the stamped logo shows it.
TEST(FinaleObject, FacesTheViewerAtTheApproachAngle) {
  vpc::Machine machine;
  const mesh& m = finale_object();
  const int n = m.vertices();
  load_mesh(m);
  rotate_object_envmap(90, 90, 90, 40000, n);
  const auto extent = [n](const std::int16_t* v) {
    const auto [lo, hi] = std::minmax_element(v, v + n);
    return *hi - *lo;
  };
  EXPECT_GT(extent(rotated_x), 100);
  EXPECT_GT(extent(rotated_y), 100);
  EXPECT_LT(extent(rotated_z), 25) << "the ring's tube, not its diameter, in depth";
  int tip = 0;
  for (int i = 1; i < n; ++i) {
    const auto reach = [](int i) { return std::hypot(rotated_x[i], rotated_y[i]); };
    if (reach(i) > reach(tip)) tip = i;
  }
  EXPECT_LT(rotated_x[tip] * rotated_y[tip], 0) << "a bar tip at the upper right or lower left";
}

// The inits: border colour through the attribute controller, the logo's DAC entry, the frame
// clock restarted, and the background raised into the upper palette half where they do it.
TEST(ObjectSceneInits, SetBorderLogoColourClockAndPicture) {
  struct Case {
    const char* name;
    void (*init)();
    std::uint8_t border;
    int logo_entry;
    int raised_slot;  // the picture slot whose colours move up by 128, or -1
  };
  const Case cases[] = {
      {"envmap", scene_envmap_object_init, 53, 255, 1},
      {"wobble", scene_wobble_object_init, 0, 255, -1},
      {"finale", scene_finale_object_init, 113, 127, 3},
  };
  vpc::Machine machine;
  std::fill(std::begin(block_selectors), std::end(block_selectors), std::uint16_t{0});
  for (int b = 0; b < 6; ++b) block_selectors[b] = render_test::make_block(machine);
  for (const Case& c : cases) {
    for (int slot = 0; slot < 4; ++slot) slot_images[slot][100] = 7;
    show_state.frame_tick = 500;
    show_state.white_flash_upper = 1;
    set_overscan(9);
    c.init();
    vpc::inp(0x3DA);
    vpc::outp(0x3C0, 0x31);
    EXPECT_EQ(vpc::inp(0x3C1), c.border) << c.name;
    const auto& dac = machine.vga.dac();
    EXPECT_EQ(dac[c.logo_entry * 3 + 0], 48) << c.name;
    EXPECT_EQ(dac[c.logo_entry * 3 + 1], 0) << c.name;
    EXPECT_EQ(dac[c.logo_entry * 3 + 2], 0) << c.name;
    EXPECT_EQ(show_state.frame_tick, 0u) << c.name;
    for (int slot = 0; slot < 4; ++slot) {
      EXPECT_EQ(slot_images[slot][100], slot == c.raised_slot ? 135 : 7) << c.name << " slot " << slot;
    }
  }
  // Only the wobble scene drops an upper flash left pending by the scene before it.
  show_state.white_flash_upper = 1;
  scene_wobble_object_init();
  EXPECT_EQ(show_state.white_flash_upper, 0u);
  show_state.white_flash_upper = 1;
  scene_envmap_object_init();
  EXPECT_EQ(show_state.white_flash_upper, 1u);
  reset_picture_slots();
}

TEST(BlockObject, DrawsTheSmallObjectIntoBlockZeroAndShowsIt) {
  vpc::Machine machine;
  std::fill(std::begin(block_selectors), std::end(block_selectors), std::uint16_t{0});
  for (const int b : {0, 4}) block_selectors[b] = render_test::make_block(machine);
  vpc::Regs r;
  r.set_ax(0x13);
  vpc::int86(0x10, r);
  reset_object_scenes();
  render_test::fill_texture(vpc::mem(block_selectors[4], 0, kBlockBytes).data());
  set_texture_table();
  block_scene_angle = 357;
  scene_block_object_draw();
  EXPECT_EQ(block_scene_angle, 0u) << "357 + 3 turns to 0";
  std::vector<std::uint8_t> screen(64000);
  vpc::vga_read_block(screen.data(), 0, 64000);
  const auto drawn = std::count_if(screen.begin(), screen.end(), [](std::uint8_t v) { return v != 0; });
  EXPECT_GT(drawn, 3000) << "the torus covers part of the screen";
  EXPECT_LT(drawn, 32000);
  EXPECT_EQ(screen[0], 0) << "a cleared block round it";
  scene_block_object_draw();
  EXPECT_EQ(block_scene_angle, 3u);
}

}  // namespace
