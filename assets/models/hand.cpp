// Object 5: a hand in a faceted cuff. Palm, four fingers and a thumb are smooth closed
// capsules (the fingers curl toward the palm side and fan out a little; the thumb stands off to
// one side); the cuff around the wrist is 13 rows of 18 flat facets, each with its own
// vertices, flaring toward its lower rim like a gauntlet's.
#include <cmath>

#include "assets/models/models.h"

namespace models {

namespace {

// A capsule along an arc: from `base` in direction t0, bending toward n0 by `curl` radians
// over its length; radius r0 at the base to r1 at the tip, the ends rounded, closed by a pole
// at each end. `rings` x `segments` + 2 vertices.
void capsule(Mesh& m, Vec base, Vec t0, Vec n0, double len, double curl, double r0, double r1,
             int rings, int segments) {
    const Vec b = cross(t0, n0);
    const double k = curl / len;
    auto centre = [&](double s, Vec* tangent, Vec* normal) {
        const double a = k * s;
        if (tangent) *tangent = t0 * std::cos(a) + n0 * std::sin(a);
        if (normal) *normal = n0 * std::cos(a) - t0 * std::sin(a);
        return base + t0 * (std::sin(a) / k) + n0 * ((1 - std::cos(a)) / k);
    };
    auto ring = [&](int i, int j) {
        const double t = (i + 0.5) / rings;
        Vec tan, nor;
        const Vec c = centre(t * len, &tan, &nor);
        const double end = std::min(t, 1 - t) / 0.14;  // rounded within 14% of each end
        const double cap = end >= 1 ? 1 : std::sqrt(1 - (1 - end) * (1 - end));
        const double r = (r0 + (r1 - r0) * t) * cap;
        const double a = 2 * pi * j / segments;
        return c + nor * (r * std::cos(a)) + b * (r * std::sin(a));
    };
    const Vec start = centre(0, nullptr, nullptr);
    const Vec end = centre(len, nullptr, nullptr);
    loft(m, rings, segments, ring, &start, &end);
}

}  // namespace

Stored hand() {
    Mesh m;
    // Palm: 23 rings of 25 around a rounded slab, 190 wide (y), 60 thick (x).
    constexpr int kPalmRings = 23, kPalmSegments = 25;
    constexpr double kPalmLow = -150, kPalmHigh = 80;
    const Vec wrist{0, 0, kPalmLow}, knuckles{0, 0, kPalmHigh};
    loft(m, kPalmRings, kPalmSegments,
         [&](int i, int j) {
             const double t = (i + 0.5) / kPalmRings;
             const double round = std::pow(std::sin(pi * t), 0.25);
             const double a = 2 * pi * j / kPalmSegments;
             const double c = std::cos(a), s = std::sin(a);
             const double w = 95 * (0.82 + 0.18 * t) * round, th = 30 * round;
             return Vec{th * std::copysign(std::pow(std::abs(c), 0.6), c),
                        w * std::copysign(std::pow(std::abs(s), 0.6), s),
                        kPalmLow + t * (kPalmHigh - kPalmLow)};
         },
         &wrist, &knuckles);
    // Fingers, index to little: across the palm's top, curling toward +x, fanned out.
    struct Finger {
        double y, len, spread;
        int rings;
    };
    const Finger fingers[4] = {{-63, 150, -0.12, 22}, {-21, 170, -0.03, 24}, {21, 158, 0.05, 22},
                               {63, 125, 0.14, 18}};
    for (const Finger& f : fingers) {
        const Vec dir{0, std::sin(f.spread), std::cos(f.spread)};
        capsule(m, {0, f.y, 55}, dir, {1, 0, 0}, f.len, 1.0, 19, 15, f.rings, 12);
    }
    // Thumb: from the palm's side near the wrist, out and forward, bending toward the palm.
    const Vec tdir = unit({0.2, -0.75, 0.63});
    const Vec tside = unit(Vec{1, 0, 0} - tdir * dot(Vec{1, 0, 0}, tdir));
    capsule(m, {8, -70, -75}, tdir, tside, 135, 0.5, 22, 17, 15, 12);
    // Cuff: 13 rows of 18 facets from the wrist's bottom up over the palm's lower end.
    constexpr int kSides = 18, kRows = 13;
    constexpr double kCuffLow = -256, kCuffHigh = -140;
    auto cuff = [&](int side, int row) {
        const double f = double(row) / kRows;  // 0 at the lower rim
        const double a = 2 * pi * (side + 0.5) / kSides;
        const double bulge = 1 + 0.06 * std::sin(pi * f);
        const double flare = 1 + 0.16 * (1 - f);
        return Vec{62 * flare * bulge * std::cos(a), 100 * flare * bulge * std::sin(a),
                   kCuffLow + f * (kCuffHigh - kCuffLow)};
    };
    for (int r = 0; r < kRows; ++r)
        for (int s = 0; s < kSides; ++s)
            facet(m, cuff(s, r), cuff(s + 1, r), cuff(s + 1, r + 1), cuff(s, r + 1));
    fit(m, {-111, 111}, {-130, 130}, {-256, 256});
    return store(m);
}

}  // namespace models
