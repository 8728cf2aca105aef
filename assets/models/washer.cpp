// Object 3: a wavy elliptical washer: a flat ring 5 points wide and 48 round, its outer edge an
// ellipse of 512 by 640, rising and falling three times around.
#include <cmath>

#include "assets/models/models.h"

namespace models {

Stored washer() {
    constexpr int kRings = 5, kSegments = 48;
    Mesh m;
    loft(m, kRings, kSegments,
         [](int i, int j) {
             const double rho = 0.42 + 0.58 * i / (kRings - 1);
             const double a = 2 * pi * j / kSegments;
             return Vec{512 * rho * std::cos(a), 640 * rho * std::sin(a), 128 * rho * std::sin(3 * a)};
         },
         nullptr, nullptr);
    fit(m, {-512, 512}, {-640, 640}, {-128, 128});
    return store(m);
}

}  // namespace models
