#include "xmshow/scenes/small_object.h"

#include <cmath>
#include <numbers>

namespace xmshow {

namespace {

mesh make_small_object() {
  constexpr double kRing = 55, kTube = 22;
  mesh_builder b(125, 4);
  b.grid(16, 16, true, true, [&](int i, int j) {
    const double a = 2 * std::numbers::pi * i / 16, t = 2 * std::numbers::pi * j / 16;
    const vec3 n{std::cos(t) * std::cos(a), std::sin(t), std::cos(t) * std::sin(a)};
    const vec3 centre{kRing * std::cos(a), 0, kRing * std::sin(a)};
    return surface_point{centre + n * kTube, n};
  });
  return b.take();
}

}  // namespace

const mesh& small_object() {
  static const mesh m = make_small_object();
  return m;
}

}  // namespace xmshow
