// Object 0: a long body of revolution along z, a blunt nose at +z and an open nozzle at -z, with
// two swept wings out to the sides and two tail fins above and below. The body carries a seam
// (one duplicated column, sharing its normals); the fins are flat two-sided plates of loose
// quads, a little apart so that each side keeps its own normal.
#include <cmath>

#include "assets/models/models.h"

namespace models {

namespace {

constexpr int kRings = 50, kSegments = 20;
constexpr double kTail = -1671, kNose = 1977, kRadius = 180;

double radius(double t) {  // t = 0 at the nozzle, 1 at the nose
    return kRadius * std::pow(std::sin(pi * (0.08 + 0.92 * t)), 0.6);
}

// A fin: a plate of `across` x `along` quads on each side, corners root-front, root-back,
// tip-back, tip-front, its two sides `gap` apart along `side`.
void fin(Mesh& m, Vec rf, Vec rb, Vec tb, Vec tf, int across, int along, Vec side, double gap) {
    auto at = [&](int i, int j) {  // i along the span, j along the chord
        const double s = double(i) / along, c = double(j) / across;
        const Vec root = rf + (rb - rf) * c, tip = tf + (tb - tf) * c;
        return root + (tip - root) * s;
    };
    for (double sgn : {1.0, -1.0}) {
        const Vec off = side * (gap / 2 * sgn);
        for (int i = 0; i < along; ++i)
            for (int j = 0; j < across; ++j) {
                const Vec a = at(i, j) + off, b = at(i, j + 1) + off, c = at(i + 1, j + 1) + off,
                          d = at(i + 1, j) + off;
                if (sgn > 0)
                    facet(m, a, b, c, d);
                else
                    facet(m, a, d, c, b);
            }
    }
}

}  // namespace

Stored finned_body() {
    Mesh m;
    const Vec nose{0, 0, kNose};
    loft(m, kRings, kSegments,
         [](int i, int j) {
             const double t = double(i) / kRings;
             const double a = 2 * pi * j / kSegments;
             const double r = radius(t);
             return Vec{r * std::cos(a), r * std::sin(a), kTail + t * (kNose - kTail)};
         },
         nullptr, &nose, true);
    // Wings: root inside the body, swept back toward the tip; 4 x 5 quads a side.
    for (double s : {1.0, -1.0}) {
        fin(m, {s * 120, 0, 700}, {s * 120, 0, -200}, {s * 502, 0, -420}, {s * 502, 0, 80}, 4, 5,
            {0, 1, 0}, 16);
    }
    // Tail fins, above and below; 3 x 3 quads a side.
    for (double s : {1.0, -1.0}) {
        fin(m, {0, s * 80, -1050}, {0, s * 80, -1671}, {0, s * 293, -1671}, {0, s * 293, -1400},
            3, 3, {1, 0, 0}, 16);
    }
    fit(m, {-502, 502}, {-293, 293}, {-1671, 1977});
    return store(m);
}

}  // namespace models
