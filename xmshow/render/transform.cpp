#include "xmshow/render/transform.h"

#include <cmath>
#include <numbers>

#include "vpc/pc.h"

namespace xmshow {

std::int16_t model_x[kMaxVertices];
std::int16_t model_y[kMaxVertices];
std::int16_t model_z[kMaxVertices];
std::int16_t model_nx[kMaxVertices];
std::int16_t model_ny[kMaxVertices];
std::int16_t model_nz[kMaxVertices];
std::int16_t rotated_x[kMaxVertices];
std::int16_t rotated_y[kMaxVertices];
std::int16_t rotated_z[kMaxVertices];
std::int16_t envmap_u[kMaxVertices];
std::int16_t envmap_v[kMaxVertices];
std::int16_t screen_x[kMaxVertices];
std::int16_t screen_y[kMaxVertices];

std::int32_t rotation_matrix[3][3];

namespace {

std::array<std::int32_t, 2 * kDegreeEntries> make_degree_table() {
  std::array<std::int32_t, 2 * kDegreeEntries> t{};
  for (int i = 0; i < kDegreeEntries; ++i) {
    const double rad = i * std::numbers::pi / 180.0;
    // Away from the multiples of 30 degrees the products are irrational and lie far from a
    // whole number, so truncating the double is exact.
    t[i] = static_cast<std::int32_t>(std::trunc(65536.0 * std::sin(rad)));
    t[kDegreeEntries + i] = static_cast<std::int32_t>(std::trunc(65536.0 * std::cos(rad)));
  }
  for (auto& e : t) {  // 1.0 does not fit the table's 16.16 range: it is 65535
    if (e > 65535) e = 65535;
    if (e < -65535) e = -65535;
  }
  // The exact halves as the table holds them (a double product falls on either side).
  t[30] = 32767;
  t[150] = 32768;
  t[210] = -32768;
  t[330] = -32768;
  t[kDegreeEntries + 60] = 32768;
  t[kDegreeEntries + 120] = -32767;
  t[kDegreeEntries + 240] = -32768;
  t[kDegreeEntries + 300] = 32768;
  return t;
}

using Matrix = std::array<std::array<std::int32_t, 3>, 3>;

// The axis entry of each turn matrix is 65537, slightly above 1.0.
constexpr std::int32_t kAxisOne = 65537;

Matrix multiply(const Matrix& p, const Matrix& q) {
  Matrix r{};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      std::int64_t sum = 0;
      for (int k = 0; k < 3; ++k) sum += std::int64_t{p[row][k]} * q[k][col];
      r[row][col] = static_cast<std::int32_t>(sum >> 16);
    }
  }
  return r;
}

void check_angle(std::int32_t a, const char* routine) {
  require(a >= 0 && a < kDegreeEntries, routine, "angle outside 0-360");
}

// M = Y(a2) x X(a1) x Z(a3), every entry then times scale; a row vector times M turns a
// vertex about y first, then x, then z.
void build_matrix(std::int32_t a1, std::int32_t a2, std::int32_t a3, std::int32_t scale,
                  const char* routine) {
  check_angle(a1, routine);
  check_angle(a2, routine);
  check_angle(a3, routine);
  Matrix m{{{65536, 0, 0}, {0, 65536, 0}, {0, 0, 65536}}};
  {
    const std::int32_t c = degree_cos(a1), s = degree_sin(a1);
    const Matrix x{{{kAxisOne, 0, 0}, {0, c, -s}, {0, s, c}}};
    m = multiply(x, m);
  }
  {
    const std::int32_t c = degree_cos(a3), s = degree_sin(a3);
    const Matrix z{{{c, s, 0}, {-s, c, 0}, {0, 0, kAxisOne}}};
    m = multiply(m, z);
  }
  {
    const std::int32_t c = degree_cos(a2), s = degree_sin(a2);
    const Matrix y{{{c, 0, s}, {0, kAxisOne, 0}, {-s, 0, c}}};
    m = multiply(y, m);
  }
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      rotation_matrix[r][c] = static_cast<std::int32_t>((std::int64_t{m[r][c]} * scale) >> 16);
    }
  }
}

// One column of (x, y, z) x M in 32-bit wrapping arithmetic, shifted down to 16 bits.
inline std::int16_t apply_column(std::uint32_t x, std::uint32_t y, std::uint32_t z,
                                 std::uint32_t m0, std::uint32_t m1, std::uint32_t m2) {
  const auto sum = static_cast<std::int32_t>(x * m0 + y * m1 + z * m2);
  return static_cast<std::int16_t>(sum >> 16);
}

inline std::uint32_t widen(std::int16_t v) { return static_cast<std::uint32_t>(std::int32_t{v}); }

void rotate_positions(std::int32_t n) {
  const auto m = [](int r, int c) { return static_cast<std::uint32_t>(rotation_matrix[r][c]); };
  const std::uint32_t m00 = m(0, 0), m10 = m(1, 0), m20 = m(2, 0);
  const std::uint32_t m01 = m(0, 1), m11 = m(1, 1), m21 = m(2, 1);
  const std::uint32_t m02 = m(0, 2), m12 = m(1, 2), m22 = m(2, 2);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint32_t x = widen(model_x[i]), y = widen(model_y[i]), z = widen(model_z[i]);
    rotated_x[i] = apply_column(x, y, z, m00, m10, m20);
    rotated_y[i] = apply_column(x, y, z, m01, m11, m21);
    rotated_z[i] = apply_column(x, y, z, m02, m12, m22);
  }
  vpc::work(vpc::Work::vertex_rotated, static_cast<std::uint64_t>(n));
}

void rotate_normals(std::int32_t n) {
  const auto m = [](int r, int c) { return static_cast<std::uint32_t>(rotation_matrix[r][c]); };
  const std::uint32_t m00 = m(0, 0), m10 = m(1, 0), m20 = m(2, 0);
  const std::uint32_t m01 = m(0, 1), m11 = m(1, 1), m21 = m(2, 1);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint32_t x = widen(model_nx[i]), y = widen(model_ny[i]), z = widen(model_nz[i]);
    envmap_u[i] = static_cast<std::int16_t>(apply_column(x, y, z, m00, m10, m20) + 128);
    envmap_v[i] = static_cast<std::int16_t>(apply_column(x, y, z, m01, m11, m21) + 128);
  }
  vpc::work(vpc::Work::normal_envmap, static_cast<std::uint64_t>(n));
}

void check_count(std::int32_t n, const char* routine) {
  require(n >= 0 && n <= kMaxVertices, routine, "vertex count outside 0-3048");
}

void check_arrays(std::int32_t n, std::initializer_list<std::size_t> sizes, const char* routine) {
  require(n >= 0, routine, "negative count");
  for (std::size_t s : sizes) require(static_cast<std::size_t>(n) <= s, routine, "count beyond an array");
}

// sx = centre + (x * K / (z + Z)) >> 16, the quotient truncated toward zero. The divide is done
// in double, much faster than the 64-bit integer divide and as exact: |x * K| < 2^42 and the
// divisor is a whole number below 2^16 in size, so the quotient q lies on a whole number or at
// least 1/|divisor| from one, and the double quotient is within |q| 2^-53 < 2^-11 / |divisor|
// of it; truncating it gives the integer quotient.
void project(const_values x, const_values y, const_values z, values sx, values sy,
             std::int32_t n, std::int16_t cx, std::int16_t cy, const char* routine) {
  check_arrays(n, {x.size(), y.size(), z.size(), sx.size(), sy.size()}, routine);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t d = std::int32_t{z[i]} + projection_z;
    const double divisor = d < 0 ? d : 1;
    const auto quotient = [divisor](std::int16_t v) {
      return static_cast<std::int64_t>(static_cast<double>(std::int64_t{v} * projection_k) / divisor);
    };
    const std::int64_t qx = quotient(x[i]), qy = quotient(y[i]);
    // At or behind the eye the divide has no meaning (zero or a mirrored picture), and a
    // quotient beyond 32 bits would trap: such points go off every picture.
    if (d >= 0 || qx != static_cast<std::int32_t>(qx) || qy != static_cast<std::int32_t>(qy)) {
      sx[i] = kOffPicture;
      sy[i] = kOffPicture;
      continue;
    }
    sx[i] = static_cast<std::int16_t>(static_cast<std::int16_t>(qx >> 16) + cx);
    sy[i] = static_cast<std::int16_t>(static_cast<std::int16_t>(qy >> 16) + cy);
  }
  vpc::work(vpc::Work::point_projected, static_cast<std::uint64_t>(n));
}

}  // namespace

const std::array<std::int32_t, 2 * kDegreeEntries> degree_sine_table = make_degree_table();

void load_transform_input(const_values x, const_values y, const_values z, const_values nx,
                          const_values ny, const_values nz, std::int32_t n) {
  constexpr const char* kName = "load_transform_input";
  check_count(n, kName);
  check_arrays(n, {x.size(), y.size(), z.size(), nx.size(), ny.size(), nz.size()}, kName);
  for (std::int32_t i = 0; i < n; ++i) {
    model_x[i] = x[i];
    model_y[i] = y[i];
    model_z[i] = z[i];
    model_nx[i] = nx[i];
    model_ny[i] = ny[i];
    model_nz[i] = nz[i];
  }
  vpc::work(vpc::Work::memory_byte, 6 * sizeof(std::int16_t) * static_cast<std::uint64_t>(n));
}

void rotate_object_envmap(std::int32_t a1, std::int32_t a2, std::int32_t a3, std::int32_t scale,
                          std::int32_t n) {
  constexpr const char* kName = "rotate_object_envmap";
  check_count(n, kName);
  build_matrix(a1, a2, a3, scale, kName);
  rotate_positions(n);
  rotate_normals(n);
}

void rotate_object(std::int32_t a1, std::int32_t a2, std::int32_t a3, std::int32_t scale,
                   std::int32_t n) {
  constexpr const char* kName = "rotate_object";
  check_count(n, kName);
  build_matrix(a1, a2, a3, scale, kName);
  rotate_positions(n);
}

void store_transform_output(values x, values y, values z, values u, values v, std::int32_t n) {
  constexpr const char* kName = "store_transform_output";
  check_count(n, kName);
  check_arrays(n, {x.size(), y.size(), z.size(), u.size(), v.size()}, kName);
  for (std::int32_t i = 0; i < n; ++i) {
    x[i] = rotated_x[i];
    y[i] = rotated_y[i];
    z[i] = rotated_z[i];
    u[i] = envmap_u[i];
    v[i] = envmap_v[i];
  }
  vpc::work(vpc::Work::memory_byte, 5 * sizeof(std::int16_t) * static_cast<std::uint64_t>(n));
}

void project_points(const_values x, const_values y, const_values z, values sx, values sy,
                    std::int32_t n) {
  project(x, y, z, sx, sy, n, 210, 150, "project_points");
}

void project_points_at(const_values x, const_values y, const_values z, values sx, values sy,
                       std::int32_t n, std::int32_t dx, std::int32_t dy) {
  // The offsets count in 16 bits only, whatever their 32-bit value.
  project(x, y, z, sx, sy, n, static_cast<std::int16_t>(160 + static_cast<std::int16_t>(dx)),
          static_cast<std::int16_t>(100 + static_cast<std::int16_t>(dy)), "project_points_at");
}

void project_points_320(const_values x, const_values y, const_values z, values sx, values sy,
                        std::int32_t n) {
  project(x, y, z, sx, sy, n, 160, 100, "project_points_320");
}

void project_points_tex(const_values x, const_values y, const_values z, values sx, values sy,
                        std::int32_t n) {
  project(x, y, z, sx, sy, n, 139, 123, "project_points_tex");
}

}  // namespace xmshow
