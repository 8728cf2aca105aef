// The object renderer: where the transform puts a vertex, the depth keys and the buckets with
// their overflow, which faces each drawing mode draws, the ratio mapping's zero component, and
// random transforms of the largest model that stay inside the frame and the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "modshow/effects/envir.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

// A machine in mode 13h, the renderer at its start values, a plain background of colour 0 and
// a texture of colour 7 except where a test paints it.
class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_envir();
    vpc::Regs r;
    r.set_ax(0x13);
    vpc::int86(0x10, r);
    back.assign(64000, 0);
    curback = back.data();
    tex.assign(kTextureBytes, 7);
    texture = tex;
    VIDEOSTART = objframe_screen();
    inittaby();
    sx = sy = sz = 128;
  }
  void TearDown() override { texture = {}; }
  // One vertex with its normal.
  static void vertex(int i, int x, int y, int z, int nx, int ny, int nz) {
    const auto k = static_cast<std::size_t>(i);
    objx[k] = static_cast<std::int16_t>(x), objy[k] = static_cast<std::int16_t>(y);
    objz[k] = static_cast<std::int16_t>(z);
    objnx[k] = static_cast<std::int16_t>(nx), objny[k] = static_cast<std::int16_t>(ny);
    objnz[k] = static_cast<std::int16_t>(nz);
  }
  // A triangle around column 160..170, rows 100..110, all three normals (0, 0, nz).
  static void triangle(int nz_a, int nz_b, int nz_c) {
    vertex(0, 0, 0, 0, 0, 0, nz_a);
    vertex(1, 640, 0, 0, 0, 0, nz_b);
    vertex(2, 0, 640, 0, 0, 0, nz_c);
    vcount = 3;
    objfaces[0] = {0, 1, 2, 0};
    fcount = 1;
  }
  static int painted(std::uint8_t colour) {
    const std::uint8_t* s = objframe_screen();
    return static_cast<int>(std::count(s, s + 64000, colour));
  }
  vpc::Machine m;
  std::vector<std::uint8_t> back, tex;
};

TEST_F(Renderer, VertexOnTheXAxisAtScale128) {
  vertex(0, 640, 0, 0, 0, 0, 256);
  vcount = 1;
  objfaces[0] = {0, 0, 0, 0};
  fcount = 1;
  changeview();
  EXPECT_EQ(viewx[0], 169);
  EXPECT_EQ(viewy[0], 100);
  EXPECT_EQ(viewz[0], 0);
  sort();
  EXPECT_EQ(bucket[128], 1u) << "key 128 holds the face";
  EXPECT_EQ(bucket[1 * 256 + 128], 0u);
  // A quarter turn about z puts the vertex below the origin; the normals keep their length.
  KG = 64;
  changeview();
  changenormals();
  EXPECT_EQ(viewx[0], 160);
  EXPECT_EQ(viewy[0], 109);
  EXPECT_NEAR(viewnz[0], 159, 1) << "a normal of 256 comes out about 160 long";
}

// Every face under one key: 255 in the key's bucket, the next 255 under the key after it, and
// from a full bucket 255 on to key 0. A key outside 0..255 leaves its face out.
TEST_F(Renderer, FullBucketsHandFacesOn) {
  vcount = 3;
  viewz = {};
  // sum = -504 gives key 128 + 126 = 254.
  vertex(0, 0, 0, 0, 0, 0, 0);
  fcount = 600;
  for (int f = 0; f < fcount; ++f) objfaces[static_cast<std::size_t>(f)] = {0, 1, 2, 0};
  viewz[0] = viewz[1] = viewz[2] = -168;
  sort();
  EXPECT_EQ(bucket[254], 255u);
  EXPECT_EQ(bucket[255], 255u);
  EXPECT_EQ(bucket[0], 90u);
  EXPECT_EQ(bucket[1 * 256 + 254], 0u);
  EXPECT_EQ(bucket[255 * 256 + 254], 254u);
  EXPECT_EQ(bucket[1 * 256 + 255], 255u);
  EXPECT_EQ(bucket[90 * 256 + 0], 599u);
  // sum 516: key 128 - 129 = -1; sum -512: key 256.
  for (const int z : {172, -171}) {
    viewz[0] = viewz[1] = viewz[2] = static_cast<std::int16_t>(z);
    fcount = 1;
    sort();
    for (int k = 0; k < 256; ++k) ASSERT_EQ(bucket[static_cast<std::size_t>(k)], 0u) << z;
  }
}

// A face with all three normals turned away is drawn with mirrored normals in mode 1 and left
// out in modes 2 and 3; with one normal facing the viewer it is drawn in all three.
TEST_F(Renderer, BackFacesByMode) {
  struct Case {
    int nz[3];
    void (*show)();
    bool drawn;
  };
  const Case cases[] = {
      {{-256, -256, -256}, showfaces, true},       {{-256, -256, -256}, showfacesculled, false},
      {{-256, -256, -256}, showfacesratio, false}, {{-256, 256, -256}, showfaces, true},
      {{-256, 256, -256}, showfacesculled, true},  {{-256, 256, -256}, showfacesratio, true},
  };
  for (const Case& c : cases) {
    triangle(c.nz[0], c.nz[1], c.nz[2]);
    changeview();
    changenormals();
    sort();
    c.show();
    EXPECT_EQ(painted(7) > 0, c.drawn) << c.nz[0] << " " << c.nz[1] << " " << c.nz[2];
    // The frame reached the screen.
    EXPECT_EQ(vpc::vga_read8(100 * 320 + 161) == 7, c.drawn);
  }
}

// Mode 3: a vertex whose turned normal has x component 0 takes texture column 0; here every
// vertex does (normal (-256, 0, 0), moved by tx = 159), and y 0 with z 0 gives row 128. The
// flat top row starts at the left upper vertex with exactly its texel.
TEST_F(Renderer, RatioMappingWithAZeroComponent) {
  for (int i = 0; i < 3; ++i) vertex(i, i == 1 ? 640 : 0, i == 2 ? 640 : 0, 0, -256, 0, 0);
  vcount = 3;
  objfaces[0] = {0, 1, 2, 0};
  fcount = 1;
  tx = 159;
  tex[128 * 256 + 0] = 99;
  changeview();
  changenormals();
  ASSERT_EQ(viewnx[0], 0);
  sort();
  showfacesratio();
  EXPECT_EQ(objframe_screen()[100 * 320 + 159], 99);
}

// Mode 0: one dot of colour 40 per vertex; a vertex off the screen vertically puts its dot in
// the hidden row below the picture.
TEST_F(Renderer, DotsAndTheHiddenRow) {
  vertex(0, 640, 0, 0, 0, 0, 0);
  vertex(1, 0, 64 * 150, 0, 0, 0, 0);  // row 250
  vertex(2, 0, -64 * 300, 0, 0, 0, 0);  // row -200
  vcount = 3;
  changeview();
  showpoints();
  EXPECT_EQ(objframe_screen()[100 * 320 + 169], 40);
  EXPECT_EQ(painted(40), 1);
  EXPECT_EQ(objframe_screen()[200 * 320 + 160], 40);
}

// Random angles, scales and positions of the hand, in every mode: the sanitiser sees nothing
// outside the frame, the tables or the buckets, and nothing lands in the frame's outer rows.
TEST_F(Renderer, RandomTransformsOfTheHand) {
  const model& hand = objtab[5];
  vcount = hand.vcount;
  fcount = hand.fcount;
  for (int i = 0; i < vcount; ++i) vertex(i, hand.x[i], hand.y[i], hand.z[i], hand.nx[i], hand.ny[i], hand.nz[i]);
  for (int i = 0; i < fcount; ++i) objfaces[static_cast<std::size_t>(i)] = hand.faces[i];
  objframe.fill(0xEE);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> angle(0, 255), scale(-9000, 9000), place(-400, 700);
  for (int n = 0; n < 40; ++n) {
    KA = angle(rng), KB = angle(rng), KG = angle(rng);
    sx = scale(rng), sy = scale(rng), sz = scale(rng);
    tx = static_cast<std::int16_t>(place(rng)), ty = static_cast<std::int16_t>(place(rng));
    changeview();
    changenormals();
    sort();
    switch (n % 4) {
      case 0: showpoints(); break;
      case 1: showfaces(); break;
      case 2: showfacesculled(); break;
      default: showfacesratio(); break;
    }
  }
  for (int x = 0; x < kFrameWidth; ++x) {
    ASSERT_EQ(objframe[static_cast<std::size_t>(x)], 0xEE);
    ASSERT_EQ(objframe[static_cast<std::size_t>(kFrameWidth + x)], 0xEE);
  }
}

}  // namespace
}  // namespace modshow
