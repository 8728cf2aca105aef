// "kestor.dtA": the rotator's picture record, a pattern that repeats seamlessly across its
// 320 x 200 edges (the rotator tiles it without end): gold rings on a staggered lattice over
// blue-green waves. Background colours 0..127, rings 128..255.
#include <cmath>
#include <cstdio>

#include "assets/cards.h"
#include "assets/write_output.h"

namespace {

constexpr double kRing = 27, kTube = 9;

// Wave backdrop in [0, 1]: whole numbers of periods across both edges, so it tiles.
double waves(int x, int y) {
    const double u = 2 * art::pi * x / cards::kW, v = 2 * art::pi * y / cards::kH;
    return 0.5 + 0.22 * std::sin(3 * u + 2 * v) + 0.18 * std::sin(5 * u - 3 * v) + 0.1 * std::cos(2 * u + 5 * v);
}

// Shading of the ring tube at (x, y) in [0, 1], or a negative value off the rings. Ring centres
// lie on a lattice of 80 x 100 cells with every other row shifted by 40, which repeats every
// 320 columns and 200 rows.
double ring(int x, int y) {
    double best = -1;
    for (int row = -1; row <= 2; ++row)
        for (int col = -1; col <= 4; ++col) {
            const double cx = col * 80.0 + 40 + (row % 2 != 0 ? 40 : 0), cy = row * 100.0 + 50;
            const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
            const double t = (d - kRing) / kTube;  // -1..1 across the tube
            if (std::abs(t) >= 1 || d == 0) continue;
            // Tube normal: outward in the plane by t, up out of the picture by sqrt(1 - t^2).
            const double nz = std::sqrt(1 - t * t), nx = t * dx / d, ny = t * dy / d;
            const double light = std::max(0.0, (-0.5 * nx - 0.5 * ny + 0.7 * nz));
            best = std::max(best, std::min(1.0, 0.15 + 0.85 * light + 0.3 * std::pow(light, 12)));
        }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_kestor_dta OUT\n");
        return 2;
    }
    cards::Picture p;
    p.palette.ramp(0, 128, {{2, 6, 14}, {4, 22, 30}, {10, 40, 42}, {30, 56, 52}});
    p.palette.ramp(128, 128, {{12, 6, 0}, {40, 24, 4}, {58, 44, 14}, {63, 62, 44}});
    for (int y = 0; y < cards::kH; ++y)
        for (int x = 0; x < cards::kW; ++x) {
            const double r = ring(x, y);
            p.image.at(x, y) = r >= 0 ? art::shade(r, 128, 128, x, y) : art::shade(waves(x, y), 0, 128, x, y);
        }
    return write_output("gen_kestor_dta", argv[1], p.record());
}
