// The object part's stored data: each model's counts and extents, faces that name its own
// vertices, normals of length about 256, faces small enough for the filler at the largest
// scale the script gives the model, the two scene palettes and the background, and the dot
// cloud's points on their sphere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "modshow/effects/models.h"

namespace modshow {
namespace {

TEST(Models, CountsExtentsFacesNormals) {
  struct Want {
    int vertices, faces;
    int lo[3], hi[3];
    int slack;      // how far the extents may stray ("about")
    int max_scale;  // the largest scale the script gives the model
  };
  const Want want[kModels] = {
      {1515, 2212, {-502, -293, -1671}, {502, 293, 1977}, 0, 400},
      {1002, 2000, {-20332, -20332, -20332}, {20337, 20337, 20337}, 30, 36},
      {1646, 1668, {-4316, -4316, -4316}, {4317, 4317, 4317}, 20, 140},
      {240, 384, {-512, -640, -128}, {512, 640, 128}, 0, 990},
      {304, 576, {-637, -640, -128}, {640, 637, 128}, 0, 990},
      {2735, 4042, {-111, -130, -256}, {111, 130, 256}, 0, 6000},
  };
  for (int k = 0; k < kModels; ++k) {
    const model& m = objtab[static_cast<std::size_t>(k)];
    const Want& w = want[k];
    ASSERT_EQ(m.vcount, w.vertices) << k;
    ASSERT_EQ(m.fcount, w.faces) << k;
    const std::int16_t* axes[3] = {m.x, m.y, m.z};
    for (int a = 0; a < 3; ++a) {
      const auto [lo, hi] = std::minmax_element(axes[a], axes[a] + m.vcount);
      EXPECT_NEAR(*lo, w.lo[a], w.slack) << k << " axis " << a;
      EXPECT_NEAR(*hi, w.hi[a], w.slack) << k << " axis " << a;
    }
    for (int i = 0; i < m.vcount; ++i) {
      const double nx = m.nx[i], ny = m.ny[i], nz = m.nz[i];
      ASSERT_NEAR(std::sqrt(nx * nx + ny * ny + nz * nz), 256, 1.5) << k << " vertex " << i;
    }
    double longest = 0;
    for (int f = 0; f < m.fcount; ++f) {
      const face4& fc = m.faces[f];
      ASSERT_TRUE(fc.a >= 0 && fc.a < m.vcount && fc.b >= 0 && fc.b < m.vcount && fc.c >= 0 &&
                  fc.c < m.vcount)
          << k << " face " << f;
      EXPECT_EQ(fc.unused, 0);
      EXPECT_EQ(m.colours[f].a | m.colours[f].b | m.colours[f].c | m.colours[f].unused, 0);
      const int v[3] = {fc.a, fc.b, fc.c};
      for (int e = 0; e < 3; ++e) {
        const int p = v[e], q = v[(e + 1) % 3];
        const double dx = m.x[p] - m.x[q], dy = m.y[p] - m.y[q], dz = m.z[p] - m.z[q];
        longest = std::max(longest, std::sqrt(dx * dx + dy * dy + dz * dz));
      }
    }
    EXPECT_LE(longest * w.max_scale / 8192, 60) << k << ": faces too large for the filler";
  }
}

TEST(Scenes, PalettesAndBackground) {
  const std::uint8_t* p0 = scenetab[0].palette;
  const std::uint8_t* p1 = scenetab[1].palette;
  for (int i = 0; i < 248 * 3; ++i) ASSERT_EQ(p0[i], p1[i]) << i / 3;
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(p0[255 * 3 + c], 63);
    EXPECT_EQ(p1[255 * 3 + c], 63);
  }
  for (int i = 248 * 3; i < 255 * 3; ++i) EXPECT_EQ(p1[i], 0) << "scene 1, entry " << i / 3;
  const std::uint8_t blues[4][3] = {{0, 0, 9}, {1, 0, 10}, {5, 2, 14}, {8, 3, 16}};
  for (int e = 0; e < 4; ++e)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p0[(251 + e) * 3 + c], blues[e][c]);
  // Entries 0..63: a ramp from black that never gets darker; the dots' colour 40 is light.
  for (int e = 1; e < 64; ++e)
    for (int c = 0; c < 3; ++c) EXPECT_GE(p0[e * 3 + c], p0[(e - 1) * 3 + c]);
  EXPECT_EQ(p0[0] + p0[1] + p0[2], 0);
  EXPECT_GT(p0[40 * 3 + 2], 32);
  ASSERT_EQ(scenetab[0].background, scenetab[1].background);
  int used[4] = {};
  for (int i = 0; i < kPictureBytes; ++i) {
    const int b = scenetab[0].background[i];
    ASSERT_TRUE(b >= 251 && b <= 254) << i;
    ++used[b - 251];
  }
  for (int k = 0; k < 4; ++k) EXPECT_GT(used[k], 500) << "every blue shows";
}

TEST(Scenes, DotCloudPointsOnTheirSphere) {
  for (int i = 0; i < kVecPoints; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double x = vecx[k], y = vecy[k], z = vecz[k];
    const double r = std::sqrt(x * x + y * y + z * z);
    ASSERT_GE(r, 3519.3) << i;
    ASSERT_LE(r, 3520.7) << i;
  }
}

}  // namespace
}  // namespace modshow
