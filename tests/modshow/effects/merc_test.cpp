// The merc part's shape arithmetic: the morph's sign, the rotation matrix and its angles, and
// where the first frame's drops land.
#include "modshow/effects/merc.h"

#include <gtest/gtest.h>

#include "modshow/effects/parts.h"
#include "tests/modshow/effects/effect_machine.h"

namespace modshow {
namespace {

struct MercMachine : testing::EffectMachine {
  MercMachine() { initmerc(); }
};

TEST(Merc, MorphYieldsMinusTheBlend) {
  MercMachine m;
  const auto& keys = merc_key_shapes();
  struct Case {
    std::uint8_t a, b, w;
    std::int8_t x0;  // x of point 0 (+,+,+)
  };
  // Shape 0 has corners at 64, shape 1 at 48: -64, -48, and -(64 + 48) / 2 at w = 64.
  const Case cases[] = {{0, 0, 0, -64}, {0, 1, 0, -64}, {0, 1, 128, -48}, {1, 0, 128, -64},
                        {0, 1, 64, -56}, {1, 1, 32, -48}};
  for (const Case& c : cases) {
    mercshape out{};
    morph(keys, out, c.a, c.b, c.w);
    EXPECT_EQ(out[0], c.x0) << int(c.a) << int(c.b) << " w " << int(c.w);
    EXPECT_EQ(out[3], 0) << "the pad byte stays 0";
    EXPECT_EQ(out[4], -out[0]) << "point 1 is (-,+,+)";
  }
}

TEST(Merc, RotationFromTheAnglesBeforeTheirAdvance) {
  MercMachine m;
  mercangle = {};
  mercmatrix r = makerot(1, 255, 3, 2);
  const mercmatrix identity = {{{127, 0, 0}, {0, 127, 0}, {0, 0, 127}}};
  EXPECT_EQ(r, identity) << "all angles 0";
  EXPECT_EQ(mercangle.a1, 2);
  EXPECT_EQ(mercangle.a2, 254) << "255 turns one entry backward per framestep";
  EXPECT_EQ(mercangle.a3, 6);
  // A quarter turn about Z: (64, 0, 0) goes to (0, -64).
  mercangle = {0, 0, 64};
  r = makerot(0, 0, 0, 1);
  mercshape p{};
  p[0] = 64;
  const auto t = transform_points(p, r);
  EXPECT_EQ(t[0][0], 0);
  EXPECT_EQ(t[0][1], -64);
  // Angles wrap modulo 256.
  mercangle = {250, 3, 255};
  makerot(10, 253, 1, 1);
  EXPECT_EQ(mercangle.a1, 4);
  EXPECT_EQ(mercangle.a2, 0);
  EXPECT_EQ(mercangle.a3, 0);
}

// All angles 0, weight 0: the morph gives -A, so corner (+,+,+) shows at (-64, -64) and
// (-,-,-) at (63, 63); the drops' top-left corners at columns 32 or 159 and rows -28 or 99.
TEST(Merc, TheFirstCorners) {
  MercMachine m;
  mercangle = {};
  mercshape shape{};
  morph(merc_key_shapes(), shape, 0, 0, 0);
  const auto pts = transform_points(shape, makerot(0, 0, 0, 1));
  struct Case {
    int point;
    int col, row;
  };
  const Case cases[] = {{0, 32, -28}, {1, 159, -28}, {2, 32, 99}, {3, 159, 99}, {7, 159, 99}};
  for (const Case& c : cases) {
    EXPECT_EQ(merc_drop_offset(pts[c.point][0], pts[c.point][1]), c.row * 640 + c.col * 2)
        << "point " << c.point;
  }
}

TEST(Merc, ReturnsWithoutDrawingWhenAnotherPartIsOn) {
  MercMachine m;
  initmercury();
  sync[kPartnum] = 2;
  const auto before = m.screen();
  mainmerc();
  EXPECT_EQ(pallnum, -1) << "the fader did not start";
  EXPECT_EQ(m.screen(), before);
}

}  // namespace
}  // namespace modshow
