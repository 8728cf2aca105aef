/*
 * Tests the fixed-point transform stage through its shared global arrays: load_points or
 * load_transform_input fills the model arrays, rotate_object or rotate_object_envmap builds
 * rotation_matrix from three degree angles and a scale and writes the rotated arrays (and
 * envmap_u/v), and the project_points family turns points into screen columns and rows. The
 * expected numbers pin down truncation rather than rounding: a scale of 65536 puts 65534 on the
 * diagonal, so rotated points can lose a unit. The tests share these globals, so each one loads
 * its own points before rotating.
 */
#include "xmshow/render/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "vpc/core/fault.h"

namespace {

using namespace xmshow;

// Each entry is an exact stored value, not a formula: 90 degrees gives 65535 rather than 65536,
// and 30 and 150 differ by one, so the table is checked entry by entry at both ends (0 and 360) as
// well.
TEST(DegreeSineTable, HoldsTheTruncatedValuesWithHalvesAsStored) {
  struct Entry {
    int angle;
    bool cosine;
    std::int32_t value;
  };
  const Entry entries[] = {
      {0, false, 0},       {90, false, 65535},   {270, false, -65535}, {180, false, 0},
      {30, false, 32767},  {150, false, 32768},  {210, false, -32768}, {330, false, -32768},
      {60, true, 32768},   {120, true, -32767},  {240, true, -32768},  {300, true, 32768},
      {1, false, 1143},    {2, false, 2287},     {45, false, 46340},   {45, true, 46340},
      {1, true, 65526},    {0, true, 65535},     {180, true, -65535},  {90, true, 0},
      {360, false, 0},     {360, true, 65535},
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(e.cosine ? degree_cos(e.angle) : degree_sin(e.angle), e.value)
        << (e.cosine ? "cos " : "sin ") << e.angle;
  }
}

// Writes the points into the model arrays from index 0; entries past the list keep whatever an
// earlier test left there.
void load_points(std::initializer_list<std::array<std::int16_t, 3>> points) {
  int i = 0;
  for (const auto& p : points) {
    model_x[i] = p[0];
    model_y[i] = p[1];
    model_z[i] = p[2];
    ++i;
  }
}

// Reads one point back from the rotated arrays as an (x, y, z) triple.
std::array<std::int16_t, 3> rotated(int i) { return {rotated_x[i], rotated_y[i], rotated_z[i]}; }

// With no turn the diagonal comes out two below the scale: 65536 gives 65534 and 110000 gives
// 109996.
TEST(RotationMatrix, NoTurnLosesALittleOnTheDiagonal) {
  rotate_object(0, 0, 0, 65536, 1);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rotation_matrix[r][c], r == c ? 65534 : 0) << r << c;
  }
  rotate_object(0, 0, 0, 110000, 1);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(rotation_matrix[r][r], 109996);

  // 1000 x 65534 >> 16 is 999.97, so the positive point drops to 999, while the shift floors
  // -999.97 to -1000, so the negative point keeps its value.
  load_points({{1000, 1000, 1000}, {-1000, -1000, -1000}});
  rotate_object(0, 0, 0, 65536, 2);
  EXPECT_EQ(rotated(0), (std::array<std::int16_t, 3>{999, 999, 999}));
  EXPECT_EQ(rotated(1), (std::array<std::int16_t, 3>{-1000, -1000, -1000}));
}

// Each case turns one axis onto another by 90 degrees; the one-unit errors such as -101 and 99
// come from the truncated table entries and the flooring shift.
TEST(RotationMatrix, QuarterTurnsAboutEachAxis) {
  struct Case {
    int a1, a2, a3;
    std::array<std::int16_t, 3> in, out;
  };
  const Case cases[] = {
      {90, 0, 0, {0, 100, 0}, {0, 0, -101}}, {90, 0, 0, {0, 0, 100}, {0, 99, 0}},
      {0, 90, 0, {100, 0, 0}, {0, 0, 99}},   {0, 90, 0, {0, 0, 100}, {-100, 0, 0}},
      {0, 0, 90, {100, 0, 0}, {0, 99, 0}},   {0, 0, 90, {0, 100, 0}, {-100, 0, 0}},
  };
  for (const Case& c : cases) {
    load_points({c.in});
    rotate_object(c.a1, c.a2, c.a3, 65536, 1);
    EXPECT_EQ(rotated(0), c.out) << c.a1 << " " << c.a2 << " " << c.a3;
  }
}

TEST(RotationMatrix, TurnsActAboutYThenXThenZ) {
  // (100, 0, 0): about y by 90 to (0, 0, ~100), then about x by 90 to (0, ~100, 0), then about
  // z by 90 to (~-100, 0, 0). Any other order ends elsewhere.
  load_points({{100, 0, 0}});
  rotate_object(90, 90, 90, 65536, 1);
  EXPECT_EQ(rotated(0), (std::array<std::int16_t, 3>{-100, 0, 0}));
}

TEST(RotateObjectEnvmap, NormalsGiveTextureCoordinatesAroundTheMiddle) {
  // The position plays no part here; the texture coordinates come from the normals alone, nx
  // giving u and ny giving v.
  load_points({{0, 0, 0}});
  model_nx[0] = 100;
  model_ny[0] = -50;
  model_nz[0] = 7;
  rotate_object_envmap(0, 0, 0, 65536, 1);
  EXPECT_EQ(envmap_u[0], 227);  // 128 + (100 x 65534 >> 16)
  EXPECT_EQ(envmap_v[0], 78);   // 128 + (-50 x 65534 >> 16) = 128 - 50

  // rotate_object keeps the coordinates, whatever the turn.
  rotate_object(45, 10, 300, 90000, 1);
  EXPECT_EQ(envmap_u[0], 227);
  EXPECT_EQ(envmap_v[0], 78);
}

// Only the first count entries are copied, so model_x[2] keeps the -1 set beforehand.
TEST(TransformArrays, LoadAndStoreCopyTheFirstNEntries) {
  const std::int16_t x[] = {1, 2, 3}, y[] = {4, 5, 6}, z[] = {7, 8, 9};
  const std::int16_t nx[] = {10, 11, 12}, ny[] = {13, 14, 15}, nz[] = {16, 17, 18};
  model_x[2] = -1;
  load_transform_input(x, y, z, nx, ny, nz, 2);
  EXPECT_EQ(model_x[1], 2);
  EXPECT_EQ(model_nz[1], 17);
  EXPECT_EQ(model_x[2], -1);

  rotate_object_envmap(0, 0, 0, 65536, 2);
  // The rotated depths are kept so that the copy onto themselves can be checked afterwards.
  const std::array<std::int16_t, 2> before{rotated_z[0], rotated_z[1]};
  std::int16_t ox[2], oy[2], oz[2], ou[2], ov[2];
  store_transform_output(ox, oy, oz, ou, ov, 2);
  EXPECT_EQ(oz[1], rotated_z[1]);
  EXPECT_EQ(ou[0], envmap_u[0]);
  // Onto themselves: nothing changes.
  store_transform_output(rotated_x, rotated_y, rotated_z, envmap_u, envmap_v, 2);
  EXPECT_EQ(rotated_z[0], before[0]);
  EXPECT_EQ(rotated_z[1], before[1]);
  EXPECT_EQ(envmap_u[0], ou[0]);
}

// At z = 0 the column is 210 plus x, as the cases for 1 and -1 show; at z = -1250 the point is
// twice as far from the eye, halving 100 to 50 (column 260), and at z = 625 it is half as far,
// doubling it to 200 (410). Rows use the same value with a centre 60 lower, at 150.
TEST(Projection, ColumnsAroundTheRenderBufferMiddle) {
  struct Case {
    std::int16_t x, z, column;
  };
  const Case cases[] = {{100, 0, 310}, {100, -1250, 260}, {100, 625, 410},
                        {-100, 0, 110}, {1, 0, 211},      {-1, 0, 209}};
  for (const Case& c : cases) {
    const std::int16_t x[] = {c.x}, y[] = {c.x}, z[] = {c.z};
    std::int16_t sx[1], sy[1];
    project_points(x, y, z, sx, sy, 1);
    EXPECT_EQ(sx[0], c.column) << c.x << " " << c.z;
    EXPECT_EQ(sy[0], c.column - 60) << c.x << " " << c.z;
  }
}

// Read from the results: the 320 variant centres on (160, 100), the tex variant on (139, 123), and
// project_points_at on (160 + dx, 100 + dy), so dx = -20 and dy = 7 give (140, 107).
TEST(Projection, EachVariantUsesItsCentre) {
  const std::int16_t x[] = {100}, y[] = {-100}, z[] = {0};
  std::int16_t sx[1], sy[1];
  project_points_320(x, y, z, sx, sy, 1);
  EXPECT_EQ(sx[0], 260);
  EXPECT_EQ(sy[0], 0);
  project_points_tex(x, y, z, sx, sy, 1);
  EXPECT_EQ(sx[0], 239);
  EXPECT_EQ(sy[0], 23);
  project_points_at(x, y, z, sx, sy, 1, -20, 7);
  EXPECT_EQ(sx[0], 240);
  EXPECT_EQ(sy[0], 7);
}

// Offsets are added modulo 2^16: 65536 - 20 acts as -20, and INT32_MAX and INT32_MIN act as -1 and
// 0, giving (159, 100).
TEST(Projection, CentreOffsetsCountIn16Bits) {
  struct Case {
    std::int32_t dx, dy;
    std::int16_t column, row;  // of the point (0, 0, 0)
  };
  const Case cases[] = {
      {-20, 7, 140, 107},
      {65536 - 20, 65536 + 7, 140, 107},
      {INT32_MAX, INT32_MIN, 159, 100},  // low 16 bits -1 and 0
  };
  for (const Case& c : cases) {
    const std::int16_t x[] = {0}, y[] = {0}, z[] = {0};
    std::int16_t sx[1], sy[1];
    project_points_at(x, y, z, sx, sy, 1, c.dx, c.dy);
    EXPECT_EQ(sx[0], c.column) << c.dx;
    EXPECT_EQ(sy[0], c.row) << c.dy;
  }
}

// The quotient is exact at every depth in front of the eye, for numerators on and beside
// multiples of the divisor too (checked against the 64-bit integer divide).
TEST(Projection, QuotientIsTruncatedExactlyAtEveryDepth) {
  // The numerators take both int16 extremes, ±1 and values near them; y is -v - 1, so the row gets
  // a different numerator from the column.
  const std::int16_t xs[] = {32767, -32768, 1, -1, 12345, -12346, 250, 1000};
  std::vector<std::int16_t> x, y, z;
  // Every depth from INT16_MIN to 1249 lies in front of the eye; with eight numerators each this
  // makes far more points than one call takes, so they are projected in chunks of kMaxVertices.
  for (std::int32_t depth = INT16_MIN; depth < 1250; ++depth) {
    for (std::int16_t v : xs) {
      x.push_back(v);
      y.push_back(static_cast<std::int16_t>(-v - 1));
      z.push_back(static_cast<std::int16_t>(depth));
    }
  }
  // A sentinel outside the int16 range, so it never equals a real expected coordinate.
  constexpr std::int32_t kOff = 1 << 20;  // a quotient beyond 32 bits
  const auto expected = [](std::int16_t v, std::int16_t depth, int centre) -> std::int32_t {
    const std::int64_t q = std::int64_t{v} * projection_k / (std::int32_t{depth} + projection_z);
    if (q != static_cast<std::int32_t>(q)) return kOff;
    // A quotient that fits keeps only its top 16 bits, and the centre is then added with
    // wraparound to 16 bits.
    return static_cast<std::int16_t>(static_cast<std::int16_t>(q >> 16) + centre);
  };
  std::int16_t sx[kMaxVertices], sy[kMaxVertices];
  for (std::size_t first = 0; first < x.size(); first += kMaxVertices) {
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(kMaxVertices, x.size() - first));
    project_points(std::span(x).subspan(first, n), std::span(y).subspan(first, n), std::span(z).subspan(first, n),
                   sx, sy, n);
    for (std::int32_t i = 0; i < n; ++i) {
      const std::size_t k = first + i;
      const std::int32_t want_x = expected(x[k], z[k], 210), want_y = expected(y[k], z[k], 150);
      const bool off = want_x == kOff || want_y == kOff;
      ASSERT_EQ(sx[i], off ? kOffPicture : want_x) << x[k] << " at depth " << z[k];
      ASSERT_EQ(sy[i], off ? kOffPicture : want_y) << y[k] << " at depth " << z[k];
    }
  }
}

TEST(Projection, PointsAtOrBehindTheEyeOrBeyond32BitsGoOffPicture) {
  // z = 1250 would divide by zero, z > 1250 lies behind the eye, and (30000, z = 1249) gives a
  // quotient of 2.4e12.
  const std::int16_t x[] = {100, 100, 30000, 5}, y[] = {100, 100, 0, 5};
  const std::int16_t z[] = {1250, 2000, 1249, 1249};
  std::int16_t sx[4], sy[4];
  project_points(x, y, z, sx, sy, 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sx[i], kOffPicture) << i;
    EXPECT_EQ(sy[i], kOffPicture) << i;
  }
  EXPECT_EQ(sx[3], 210 + 6250);  // still representable: kept
}

// Angles outside 0-360, a count above kMaxVertices and an output shorter than the count all throw
// vpc::Fault.
TEST(TransformLimits, BadArgumentsFaultInsteadOfReadingOutside) {
  EXPECT_THROW(rotate_object(361, 0, 0, 65536, 1), vpc::Fault);
  EXPECT_THROW(rotate_object(0, -1, 0, 65536, 1), vpc::Fault);
  EXPECT_THROW(rotate_object(0, 0, 0, 65536, kMaxVertices + 1), vpc::Fault);
  const std::int16_t x[2] = {}, y[2] = {}, z[2] = {};
  // sy holds one element while the count is two.
  std::int16_t sx[2], sy[1];
  EXPECT_THROW(project_points(x, y, z, sx, sy, 2), vpc::Fault);
}

}  // namespace
