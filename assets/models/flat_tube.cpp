// Object 4: a flattened tube: an open sleeve along y, 19 rings of 16 points, its cross-section
// an ellipse 1280 wide and 256 thick that swells a little toward both ends.
#include <cmath>

#include "assets/models/models.h"

namespace models {

Stored flat_tube() {
    constexpr int kRings = 19, kSegments = 16;
    Mesh m;
    loft(m, kRings, kSegments,
         [](int i, int j) {
             const double t = double(i) / (kRings - 1);
             const double a = 2 * pi * (j + 0.5) / kSegments;
             const double swell = 0.8 + 0.2 * std::pow(2 * t - 1, 2);
             return Vec{640 * swell * std::cos(a), -640 + 1277 * t, 128 * std::sin(a)};
         },
         nullptr, nullptr);
    fit(m, {-637, 640}, {-640, 637}, {-128, 128});
    return store(m);
}

}  // namespace models
