/*
 * Builds the water scene's torus and disc once each, on first use, through function-local statics;
 * both are read-only afterward.
 */
#include "xmshow/scenes/water_meshes.h"

#include <cmath>
#include <numbers>

namespace xmshow {

namespace {

constexpr double kPi = std::numbers::pi;

mesh make_water_object() {
  // Ring radius 42 plus tube radius 18 gives the outer radius of 60.
  constexpr double kRing = 42, kTube = 18;
  mesh_builder b(154, 2);
  b.grid(37, 23, true, true, [&](int i, int j) {
    const double a = 2 * kPi * i / 37, t = 2 * kPi * j / 23;
    const vec3 n{std::cos(t) * std::cos(a), std::sin(t), std::cos(t) * std::sin(a)};
    // Each point is the centre of its ring pushed out along the tube's normal by the tube radius.
    return surface_point{vec3{kRing * std::cos(a), 0, kRing * std::sin(a)} + n * kTube, n};
  });
  return b.take();
}

water_surface make_water_disc() {
  constexpr double kRadius = 440, kCurl = 0.06;  // radians of curl per point
  water_surface w{};
  for (int r = 0; r < kWaterArms; ++r)
    for (int c = 0; c < kArmPoints; ++c) {
      const int i = kArmPoints * r + c;
      // Points are spaced 440/19 ≈ 23.2 apart along an arm.
      const double rho = kRadius * c / (kArmPoints - 1);
      // Dividing by 19 puts arm 19 at a full turn, on top of arm 0. The curl adds 0.06 rad per
      // point, reaching 1.14 rad at point 19.
      const double a = 2 * kPi * r / (kWaterArms - 1) + kCurl * c;
      const double cx = std::cos(a), sy = std::sin(a);
      w.x[i] = static_cast<std::int16_t>(std::lround(rho * cx));
      w.y[i] = static_cast<std::int16_t>(std::lround(rho * sy));
      w.z[i] = 40;
      // The centre maps to texel 122 and the rim to 122 ± 110, i.e. 12 to 232.
      w.u[i] = static_cast<std::int16_t>(std::lround(122 + 110 * rho / kRadius * cx));
      w.v[i] = static_cast<std::int16_t>(std::lround(122 + 110 * rho / kRadius * sy));
    }
  int n = 0;
  const auto idx = [](int k) { return static_cast<std::uint16_t>(k); };
  // 19 × 19 quads, two triangles each, give the 722 faces. Index i + 20 is the same point on the
  // next arm, so point 19 starts no quad.
  for (int r = 0; r < kWaterArms - 1; ++r)
    for (int c = 0; c < kArmPoints - 1; ++c) {
      const int i = kArmPoints * r + c;
      w.faces[n++] = {idx(i), idx(i + 1), idx(i + 21), 1};
      w.faces[n++] = {idx(i), idx(i + 21), idx(i + 20), 1};
    }
  return w;
}

}  // namespace

const mesh& water_object() {
  static const mesh m = make_water_object();
  return m;
}

const water_surface& water_disc() {
  static const water_surface w = make_water_disc();
  return w;
}

}  // namespace xmshow
