// The helpers every scene shares: the wave table and the wobble, the small object and the mesh
// builder's winding, the VGA helpers, and the reset of scene and render state.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "vpc/core/fault.h"
#include "vpc/machine/machine.h"
#include "vpc/pc.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/mesh_arrays.h"
#include "xmshow/render/rasteriser.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/render/transform.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/scenes/small_object.h"
#include "xmshow/scenes/wave.h"

namespace {

using namespace xmshow;

TEST(WaveSineTable, HoldsTwoTurnsTruncatedWithClampedPeaks) {
  struct Case {
    int k;
    std::int32_t value;
  };
  const Case cases[] = {
      {0, 804},       // sin(2 pi / 512): the first step of the wave
      {63, 46340},    // sin 45 degrees
      {127, 65535},   // the peak, stored one below 1.0
      {255, 0},       // half a turn
      {383, -65535},  // the trough
      {511, 0},       // a whole turn
      {512, 804},     // the second turn repeats the first
      {639, 65535},
      {1023, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(wave_sine_table[c.k], c.value) << "entry " << c.k;
  for (int k = 0; k < 512; ++k) ASSERT_EQ(wave_sine_table[k], wave_sine_table[k + 512]) << k;
  // Truncation toward zero: negative entries are the negated positive ones.
  for (int k = 0; k < 255; ++k) ASSERT_EQ(wave_sine_table[k], -wave_sine_table[k + 256]) << k;
}

class Wobble : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kMaxVertices; ++i) {
      model_x[i] = static_cast<std::int16_t>(i);
      model_y[i] = static_cast<std::int16_t>(-i);
      model_z[i] = static_cast<std::int16_t>(2 * i);
    }
  }
  vpc::Machine machine;
};

TEST_F(Wobble, DisplacesXAndZByOneWaveAndYByAnother) {
  const std::uint32_t phases[] = {0, 1, 7, 40, 0xFFFFFFFFu};
  for (const std::uint32_t p : phases) {
    SetUp();
    wobble_vertices(p, 290);
    for (std::uint32_t i = 0; i < 290; ++i) {
      const std::int32_t a = wave_sine_table[(32 * p + 64 * i) % 1024] >> 13;
      const std::int32_t b = wave_sine_table[(16 * p + 32 * i) % 1024] >> 13;
      ASSERT_EQ(model_x[i], static_cast<std::int32_t>(i) + a) << "phase " << p << " vertex " << i;
      ASSERT_EQ(model_y[i], -static_cast<std::int32_t>(i) + b);
      ASSERT_EQ(model_z[i], 2 * static_cast<std::int32_t>(i) + a);
      ASSERT_GE(a, -8);
      ASSERT_LE(a, 7);
    }
    EXPECT_EQ(model_x[290], 290) << "vertices past the count stay";
  }
}

TEST_F(Wobble, PhaseZeroLeavesVertexZeroAndWrapsItsIndex) {
  wobble_vertices(0, 1);
  EXPECT_EQ(model_x[0], 0);
  EXPECT_EQ(model_y[0], 0);
  // Vertex 16 reads entry 1024 mod 1024 = 0 for x and z.
  SetUp();
  wobble_vertices(0, 17);
  EXPECT_EQ(model_x[16], 16 + (wave_sine_table[0] >> 13));
}

TEST_F(Wobble, CountBeyondTheModelArraysFaults) {
  EXPECT_THROW(wobble_vertices(0, kMaxVertices + 1), vpc::Fault);
}

TEST(SmallObject, IsAClosedTorusWhoseFrontFacesFaceTheViewer) {
  vpc::Machine machine;
  const mesh& m = small_object();
  ASSERT_EQ(m.vertices(), kSmallObjectVertices);
  ASSERT_EQ(m.face_count(), kSmallObjectFaces);
  for (const face_record& f : m.faces) {
    ASSERT_EQ(f.slot, 4);
    ASSERT_LT(std::max({f.first, f.second, f.third}), kSmallObjectVertices);
  }
  // Turned a little so no face is edge-on: the faces the back-face test keeps are exactly
  // those whose rotated normals point toward the viewer (+z).
  for (const int angle : {0, 30, 100, 250}) {
    load_mesh(m);
    rotate_object_envmap(angle, angle + 7, 11, 60000, m.vertices());
    project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, m.vertices());
    build_face_list(rotated_z, m.faces, face_list_buffer, screen_x, screen_y, m.face_count(),
                    m.vertices());
    EXPECT_GT(visible_face_count, 150) << angle;
    EXPECT_LT(visible_face_count, 362) << angle;
    // The normals' rotated z: the normals rotated as positions with the same angles. Faces
    // turned well toward the viewer are all kept, faces turned well away never are (near the
    // outline the perspective decides).
    load_transform_input(m.nx, m.ny, m.nz, m.nx, m.ny, m.nz, m.vertices());
    rotate_object(angle, angle + 7, 11, 65536, m.vertices());
    std::vector<bool> kept(m.faces.size());
    for (int k = 0; k < visible_face_count; ++k) kept[face_list_buffer[k].face] = true;
    for (std::size_t n = 0; n < m.faces.size(); ++n) {
      const face_record& f = m.faces[n];
      const int sum = rotated_z[f.first] + rotated_z[f.second] + rotated_z[f.third];
      if (sum > 150) {
        EXPECT_TRUE(kept[n]) << "face " << n << " toward the viewer dropped, angle " << angle;
      }
      if (sum < -150) {
        EXPECT_FALSE(kept[n]) << "face " << n << " turned away kept, angle " << angle;
      }
    }
  }
}

TEST(MeshBuilder, WindsFacesAfterTheirNormalsAndKeepsGivenOrder) {
  mesh_builder b(100, 3);
  // A square in the x-y plane facing +z (the viewer) and the same facing -z.
  const auto a = b.vertex({0, 0, 0}, {0, 0, 1}), c = b.vertex({10, 0, 0}, {0, 0, 1}),
             d = b.vertex({0, 10, 0}, {0, 0, 1});
  b.face(a, c, d);
  b.face(a, d, c);
  b.face_as_given(a, c, d);
  const mesh m = b.take();
  ASSERT_EQ(m.face_count(), 3);
  EXPECT_EQ(m.nz[0], 100);
  EXPECT_EQ(m.faces[0].slot, 3);
  // Either order given comes out as the one order the back-face test keeps from the front.
  EXPECT_EQ(m.faces[0].second, m.faces[1].second);
  EXPECT_EQ(m.faces[0].third, m.faces[1].third);
  std::vector<std::int16_t> sx = {100, 110, 100}, sy = {100, 100, 110}, z = {0, 0, 0};
  std::vector<visible_face> out(4);
  build_face_list(z, std::span(m.faces).first(1), out, sx, sy, 1, 3);
  EXPECT_EQ(visible_face_count, 1);
  EXPECT_EQ(m.faces[2].second, c);  // as given
}

class Vga : public ::testing::Test {
 protected:
  vpc::Machine machine;
};

TEST_F(Vga, DacEntryAndLogoColourKeepSixBits) {
  set_dac_entry(17, 10, 20, 30);
  set_logo_colour(255);
  EXPECT_EQ(machine.vga.dac()[17 * 3 + 0], 10);
  EXPECT_EQ(machine.vga.dac()[17 * 3 + 2], 30);
  EXPECT_EQ(machine.vga.dac()[255 * 3 + 0], 48);
  EXPECT_EQ(machine.vga.dac()[255 * 3 + 1], 0);
  EXPECT_EQ(machine.vga.dac()[255 * 3 + 2], 0);
}

TEST_F(Vga, OverscanGoesToAttributeRegister11WithTheDisplayLeftOn) {
  set_overscan(53);
  vpc::inp(0x3DA);
  vpc::outp(0x3C0, 0x31);
  EXPECT_EQ(vpc::inp(0x3C1), 53);
  EXPECT_EQ(vpc::inp(0x3C0) & 0x20, 0x20) << "palette-source bit left set";
}

TEST_F(Vga, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
  const vpc::ns_t period = machine.vga.frame_period_num() / machine.vga.frame_period_den();
  wait_retrace();
  const vpc::ns_t start = vpc::now();
  EXPECT_NE(machine.vga.input_status() & 0x08, 0);
  // Called inside that retrace, it waits for the following one and returns as it begins.
  wait_retrace();
  EXPECT_NE(machine.vga.input_status() & 0x08, 0);
  EXPECT_GE(vpc::now(), start + period - 100'000);
  EXPECT_LT(vpc::now(), start + period + 100'000);
}

TEST(ResetSceneState, ClearsRenderStateAndObjectB) {
  vpc::Machine machine;
  render_buffer[123] = 9;
  model_x[5] = 3;
  screen_y[3047] = -4;
  texture_table[2] = 77;
  texture_table_tex[1] = 78;
  visible_face_count = 12;
  object_b.x[399] = 5;
  object_b_second_shape.nz[0] = 6;
  reset_scene_state();
  EXPECT_EQ(render_buffer[123], 0);
  EXPECT_EQ(model_x[5], 0);
  EXPECT_EQ(screen_y[3047], 0);
  EXPECT_EQ(texture_table[2], 0);
  EXPECT_EQ(texture_table_tex[1], 0);
  EXPECT_EQ(visible_face_count, 0);
  EXPECT_EQ(object_b.x[399], 0);
  EXPECT_EQ(object_b_second_shape.nz[0], 0);
}

}  // namespace
