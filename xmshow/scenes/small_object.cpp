#include "xmshow/scenes/small_object.h"

#include <cmath>
#include <numbers>

namespace xmshow {

namespace {

mesh make_small_object() {
  constexpr double kRing = 55, kTube = 22;
  // The wobble moves every vertex by an amount that depends on its number mod 16, up to 9
  // units apart between neighbouring numbers. Each run of 16 numbers goes once around the ring
  // at one tube angle, so the vertices with one number mod 16 form one cross-section of the
  // tube and move as one: the wobble bends the ring like a snake, sliding neighbouring sections
  // against each other, but never by as much as the 13 units between them (on the inner edge),
  // so no face turns over. Numbered around the tube instead, the sections were squeezed, and
  // where the tube's step ran along (1, 0, 1), the larger wave's direction, faces turned over.
  // The tube angle runs the other way round so that the faces stay wound outward.
  mesh_builder b(125, 4);
  b.grid(16, 16, true, true, [&](int j, int i) {
    const double a = 2 * std::numbers::pi * i / 16, t = -2 * std::numbers::pi * j / 16;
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
