#include "xmshow/scenes/two_objects_meshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace xmshow {

namespace {

constexpr double kPi = std::numbers::pi;

textured_mesh make_object_a() {
  struct profile_point {
    double r, y, nr, ny;
  };
  // From the top's middle outward, round the rim and up the skirt (rows grow downward, so the
  // skirt rises toward -y behind the top).
  const profile_point profile[] = {
      {55, 40, 0, 1},   {85, 40, 0, 1},   {115, 40, 0, 1},    {145, 40, 0, 1},
      {172, 40, 0, 1},  {190, 38, 0.6, 0.8}, {198, 30, 1, 0.2}, {200, 15, 1, 0},
      {198, 0, 1, -0.2}, {192, -12, 0.8, -0.6}, {180, -20, 0.4, -0.9}, {168, -22, 0.2, -1},
  };
  mesh_builder b(100, 0);
  const auto centre = b.vertex({0, 40, 0}, {0, 1, 0});
  const auto first = b.ring(27, [](double f) { return revolved(25, 40, 0, 1, f); });
  b.fan(centre, first, 27);
  std::uint16_t previous = first;
  int previous_count = 27;
  for (const profile_point& p : profile) {
    const auto ring = b.ring(34, [&](double f) { return revolved(p.r, p.y, p.nr, p.ny, f); });
    b.join_rings(previous, previous_count, ring, 34);
    previous = ring;
    previous_count = 34;
  }
  textured_mesh t{b.take(), {}, {}};
  for (int i = 0; i < t.shape.vertices(); ++i) {
    const auto texel = [](std::int16_t c) {
      return static_cast<std::int16_t>(std::clamp(128 + c * 3 / 5, 0, 255));
    };
    t.u.push_back(texel(t.shape.x[i]));
    t.v.push_back(texel(t.shape.z[i]));
  }
  return t;
}

// Object B's vertex order for any shape given as a radius over (polar angle, turn fraction):
// the top pole, 19 rings of 21, and the bottom 21-gon closed without a centre vertex.
template <class Shape>
mesh make_object_b(Shape radius) {
  constexpr int kRings = 19, kSegments = 21;
  const auto point = [&](double polar, double f) {
    const double a = 2 * kPi * f;
    const double r = radius(polar, f);
    return vec3{r * std::sin(polar) * std::cos(a), -r * std::cos(polar), r * std::sin(polar) * std::sin(a)};
  };
  // The outward normal from the surface's two tangents, found by small steps.
  const auto at = [&](double polar, double f) {
    constexpr double h = 1e-3;
    const vec3 p = point(polar, f);
    const vec3 along = point(polar + h, f) - point(polar - h, f);
    const vec3 around = point(polar, f + h) - point(polar, f - h);
    vec3 n = cross(around, along);
    if (dot(n, p) < 0) n = n * -1.0;
    return surface_point{p, n};
  };
  mesh_builder b(94, 1);
  const auto top = b.vertex(point(0, 0), {0, -1, 0});
  // Polar angles from 8 to 166 degrees; the last ring is small, so the flat 21-gon is too.
  const auto first = b.grid(kRings, kSegments, false, true, [&](int r, int c) {
    const double polar = (8 + 158.0 * r / (kRings - 1)) * kPi / 180;
    return at(polar, static_cast<double>(c) / kSegments);
  });
  b.fan(top, first, kSegments);
  const auto last = static_cast<std::uint16_t>(first + (kRings - 1) * kSegments);
  for (int k = 1; k + 1 < kSegments; ++k) {
    b.face(last, static_cast<std::uint16_t>(last + k), static_cast<std::uint16_t>(last + k + 1));
  }
  return b.take();
}

}  // namespace

const textured_mesh& object_a() {
  static const textured_mesh m = make_object_a();
  return m;
}

const mesh& object_b_mesh() {
  static const mesh m = make_object_b([](double, double) { return 32.0; });
  return m;
}

const mesh& object_b_second_mesh() {
  // Five lobes round the middle, flattened top and bottom.
  static const mesh m = make_object_b([](double polar, double f) {
    const double s = std::sin(polar);
    return 30.0 * (1 + 0.32 * s * s * std::cos(5 * 2 * kPi * f)) * (0.8 + 0.25 * s);
  });
  return m;
}

object_vertices as_object_vertices(const mesh& m) {
  object_vertices o{};
  std::copy_n(m.x.begin(), kObjectBVertices, o.x);
  std::copy_n(m.y.begin(), kObjectBVertices, o.y);
  std::copy_n(m.z.begin(), kObjectBVertices, o.z);
  std::copy_n(m.nx.begin(), kObjectBVertices, o.nx);
  std::copy_n(m.ny.begin(), kObjectBVertices, o.ny);
  std::copy_n(m.nz.begin(), kObjectBVertices, o.nz);
  return o;
}

}  // namespace xmshow
