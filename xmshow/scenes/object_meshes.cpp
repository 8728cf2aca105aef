#include "xmshow/scenes/object_meshes.h"

#include <cmath>
#include <numbers>

namespace xmshow {

namespace {

constexpr double kPi = std::numbers::pi;

double radians(double degrees) { return degrees * kPi / 180; }

mesh make_envmap_object() {
  // Profile of the bowl, from the outer bottom (y grows downward on the screen, so the bottom
  // is +y) around the lip to the inner bottom. Angles are from the bowl's axis.
  constexpr double kOuter = 34, kWall = 5, kInner = kOuter - kWall;
  struct profile_point {
    double r, y, nr, ny;
  };
  std::vector<profile_point> profile;
  for (const double t : {30.0, 45.0, 60.0, 75.0, 90.0}) {
    const double a = radians(t);
    profile.push_back({kOuter * std::sin(a), kOuter * std::cos(a), std::sin(a), std::cos(a)});
  }
  profile.push_back({kOuter - kWall / 2, -kWall / 2, 0, -1});  // the top of the lip
  // The last ring lies on the axis: its 107 vertices meet in the inner bottom's pole, so the
  // inside is closed (an open ring there showed the background through the bowl as a dot).
  for (const double t : {90.0, 70.0, 50.0, 30.0, 12.0, 0.0}) {
    const double a = radians(t);
    profile.push_back({kInner * std::sin(a), kInner * std::cos(a), -std::sin(a), -std::cos(a)});
  }

  mesh_builder b(68, 0);
  const auto pole = b.vertex({0, kOuter, 0}, {0, 1, 0});
  constexpr int kFirstRing = 71, kRing = 107;
  const double a15 = radians(15);
  const auto first = b.ring(kFirstRing, [&](double f) {
    return revolved(kOuter * std::sin(a15), kOuter * std::cos(a15), std::sin(a15), std::cos(a15), f);
  });
  b.fan(pole, first, kFirstRing);
  std::uint16_t previous = first;
  int previous_count = kFirstRing;
  for (const profile_point& p : profile) {
    const auto ring = b.ring(kRing, [&](double f) { return revolved(p.r, p.y, p.nr, p.ny, f); });
    b.join_rings(previous, previous_count, ring, kRing);
    previous = ring;
    previous_count = kRing;
  }
  return b.take();
}

mesh make_wobble_object() {
  constexpr double kRadius = 28;
  // 16 vertices a ring: the wobble's x and z wave repeats every 8 vertex numbers and its y
  // wave every 16, so every ring gets the same two lobes and the blob bulges as one; the
  // vertices of one column move together, neighbouring columns up to 9 units apart, most of it
  // along (1, 0, 1) (the x and z wave). The blob's axis lies along (1, 0, 1), so that part only
  // slides the columns along their own edges and only the y wave (up to 3 units) moves them
  // across: no face between two columns turns over. At a pole all 16 columns meet, moving up
  // to 25 units apart, so the rings stop 45 degrees short of each pole (a smaller ring next to
  // a pole lets the pole's motion turn faces of its fan over), and the poles stand 1.4 radii
  // out, 17 units beyond the last ring, so that the columns' ends, which rise and fall by up to
  // 11 units, seldom stand out past the pole as a notch (with the pole on the curve they often
  // did); the ends stay convex at rest. The profile is the superellipse |y|^3 + |r|^3 = 28^3 rather than a circle:
  // its flatter sides bend less where the columns slide, so the wobbled blob has fewer and
  // shallower hollows, which the painter's order (nearest face first) would show as seams.
  constexpr int kRings = 18, kSegments = 16;
  constexpr double kFirstRing = 45, kPoleOut = 1.4;
  const double root_half = std::sqrt(0.5);
  // Revolution about y turned onto the axis (1, 0, 1): (x, y, z) -> x (0, 1, 0) +
  // y (1, 0, 1) / sqrt 2 + z (1, 0, -1) / sqrt 2.
  const auto onto_axis = [&](vec3 v) {
    return vec3{(v.y + v.z) * root_half, v.x, (v.y - v.z) * root_half};
  };
  // The profile point at angle t from the top pole and its outward normal.
  const auto point = [&](double t, double f) {
    const double c = std::cos(t), s = std::abs(std::sin(t));
    const double y = -kRadius * std::copysign(std::cbrt(c * c), c), r = kRadius * std::cbrt(s * s);
    const double ny = -std::copysign(std::cbrt(c * c * c * c), c), nr = std::cbrt(s * s * s * s);
    const surface_point p = revolved(r, y, nr, ny, f);
    return surface_point{onto_axis(p.p), onto_axis(p.n)};
  };
  mesh_builder b(26, 4);
  const auto top = b.vertex(onto_axis({0, -kRadius * kPoleOut, 0}), onto_axis({0, -1, 0}));
  const auto first = b.grid(kRings, kSegments, false, true, [&](int r, int c) {
    const double t = radians(kFirstRing + (180 - 2 * kFirstRing) * r / (kRings - 1));
    return point(t, static_cast<double>(c) / kSegments);
  });
  const auto bottom = b.vertex(onto_axis({0, kRadius * kPoleOut, 0}), onto_axis({0, 1, 0}));
  b.fan(top, first, kSegments);
  b.fan(bottom, static_cast<std::uint16_t>(first + (kRings - 1) * kSegments), kSegments);
  return b.take();
}

// The scene approaches with the mark at its start angle, 90 degrees on all three axes, which
// takes an object point (x, y, z) to (-x, -z, -y). The mark is drawn as it should face the
// viewer there, in screen directions (x right, y down, z toward the viewer), and stored turned
// back by that rotation: screen (X, Y, Z) is object (-X, -Z, -Y).
surface_point facing_at_start(const surface_point& s) {
  const auto turn_back = [](vec3 v) { return vec3{-v.x, -v.z, -v.y}; };
  return {turn_back(s.p), turn_back(s.n)};
}

mesh make_finale_object() {
  mesh_builder b(188, 0);
  // The ring: a torus in the screen plane.
  constexpr double kRingRadius = 80, kTube = 15;
  b.grid(149, 16, true, true, [&](int i, int j) {
    const double a = 2 * kPi * i / 149, t = 2 * kPi * j / 16;
    const vec3 n{std::cos(t) * std::cos(a), std::cos(t) * std::sin(a), std::sin(t)};
    const vec3 centre{kRingRadius * std::cos(a), kRingRadius * std::sin(a), 0};
    return facing_at_start({centre + n * kTube, n});
  });
  // The bar: from the lower left to the upper right (rows grow downward), pointed at both ends.
  const double slant = radians(50);
  const vec3 axis{std::cos(slant), -std::sin(slant), 0}, side{std::sin(slant), std::cos(slant), 0},
      depth{0, 0, 1};
  struct station {
    double along, radius, taper;  // taper: the normal's share along the axis
  };
  const station stations[] = {{-118, 1, -0.8}, {-86, 11, -0.3}, {0, 11, 0}, {86, 11, 0.3}, {118, 1, 0.8}};
  constexpr int kAround = 117;
  std::uint16_t previous = 0;
  for (int s = 0; s < 5; ++s) {
    const station& st = stations[s];
    const auto ring = b.ring(kAround, [&](double f) {
      const double a = 2 * kPi * f;
      const vec3 radial = side * std::cos(a) + depth * std::sin(a);
      return facing_at_start({axis * st.along + radial * st.radius, radial + axis * st.taper});
    });
    if (s > 0) b.join_rings(previous, kAround, ring, kAround);
    previous = ring;
  }
  return b.take();
}

}  // namespace

const mesh& envmap_object() {
  static const mesh m = make_envmap_object();
  return m;
}

const mesh& wobble_object() {
  static const mesh m = make_wobble_object();
  return m;
}

const mesh& finale_object() {
  static const mesh m = make_finale_object();
  return m;
}

}  // namespace xmshow
