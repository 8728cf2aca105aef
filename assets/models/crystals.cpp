// Object 2: a swarm of 139 six-sided double-pointed crystals standing out from a sphere like
// the spines of a burr, every one pointing away from the centre. 50 are rounded gems whose
// equator shares its vertices; the other 89 are long shards cut at the equator (each half has
// its own ring), so their edges stay sharp.
#include <cmath>

#include "assets/models/models.h"

namespace models {

Stored crystals() {
    constexpr int kCount = 139, kRounded = 50, kSides = 6;
    Mesh m;
    const double golden = pi * (3 - std::sqrt(5.0));
    for (int k = 0; k < kCount; ++k) {
        // Fibonacci points on the sphere: even spacing without a pattern of rows.
        const double h = 1 - 2 * (k + 0.5) / kCount;
        const double rr = std::sqrt(1 - h * h);
        const Vec dir{rr * std::cos(golden * k), rr * std::sin(golden * k), h};
        const bool rounded = k * kRounded % kCount < kRounded;  // exactly kRounded, spread out
        // A frame around the crystal's axis.
        const Vec helper = std::abs(dir.z) < 0.9 ? Vec{0, 0, 1} : Vec{1, 0, 0};
        const Vec e1 = unit(cross(dir, helper)), e2 = cross(dir, e1);
        const double wobble = 0.5 + 0.5 * std::sin(k * 2.39996);
        const double len = rounded ? 420 + 120 * wobble : 700 + 500 * wobble;
        const double width = rounded ? 300 : 210 + 60 * wobble;
        const double centre = rounded ? 3000 : 3000 + len * 0.45;
        const Vec mid = dir * centre;
        const Vec inner = mid - dir * len, outer = mid + dir * len;
        const double twist = k * 0.7;
        auto ring = [&](int, int j) {
            const double a = twist + 2 * pi * j / kSides;
            return mid + e1 * (width * std::cos(a)) + e2 * (width * std::sin(a));
        };
        if (rounded) {
            loft(m, 1, kSides, ring, &inner, &outer);
        } else {
            loft(m, 1, kSides, ring, &inner, nullptr);
            loft(m, 1, kSides, ring, nullptr, &outer);
        }
    }
    fit(m, {-4316, 4317}, {-4316, 4317}, {-4316, 4317});
    return store(m);
}

}  // namespace models
