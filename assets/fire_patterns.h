// The six start patterns of modshow's burning lattice gas: (state, heat) per cell, 160 x 100
// cells. Pattern 0 goes to "fire2.dat", patterns 1..5 to "fir.dta".
//
// The gas carries the heat: a cell's heat follows the average of the particles arriving in it,
// and where nothing arrives it cools, so a pattern shows flames where hot gas flows into cooler
// gas: a burner strip along the floor with rising particles, hot rings and blobs in dense gas,
// and flames out of nozzles. Every pattern fills its box with gas of three particles a cell or
// more, so most cells have particles arriving and the heat spreads instead of cooling away: the
// first row of a run lasts several seconds.
#pragma once

#include "assets/lattice_art.h"

#include <vector>

namespace fire_patterns {

using namespace lattice_art;

inline Pattern paint(int k) {
    Pattern p;
    Random r(0xf1e0u + 977u * static_cast<uint32_t>(k));
    p.border();
    switch (k) {
        case 0:  // a burner strip along the floor feeding rising gas
            p.gas(box(0, 0, kCols, 80), 0.4, r, kUp, 0.3);
            p.gas(box(0, 80, kCols, kRows), 0.5, r, kUp | kUpLeft | kUpRight, 0.7);
            p.warm([](int x, double sy) {
                if (sy < 70) return 0.0;
                const double flicker = 0.75 + 0.25 * std::sin(x * 0.37) * std::sin(x * 0.11 + 1);
                return 255.0 * flicker * std::min(1.0, (sy - 70) / 14.0);
            });
            break;
        case 1:  // a hot ring in dense gas
            p.gas(everywhere(), 0.62, r);
            p.warm([](int x, double sy) {
                const double d = std::sqrt((x - 80.0) * (x - 80.0) + (sy - 50) * (sy - 50));
                const double t = std::abs(d - 26) / 7;
                return t >= 1 ? 0.0 : 255.0 * (1 - t * t);
            });
            break;
        case 2:  // hot blobs in dense gas
            p.gas(everywhere(), 0.62, r);
            for (const auto& b : {std::pair{35.0, 30.0}, {80.0, 65.0}, {125.0, 35.0}, {60.0, 25.0}, {110.0, 75.0}})
                p.warm(glow(b.first, b.second, 15, 255));
            break;
        case 3:  // flames through three nozzles from a hot chamber along the floor
            p.walls([](int x, double sy) {
                if (sy < 72 || sy >= 74) return false;
                return !((x > 25 && x < 37) || (x > 74 && x < 86) || (x > 123 && x < 135));
            });
            p.gas(box(0, 0, kCols, 71), 0.4, r);
            p.gas(box(0, 75, kCols, kRows), 0.45, r, kUp, 0.7);
            p.warm([](int, double sy) { return sy >= 75 ? 255.0 : 0.0; });
            break;
        case 4:  // a hot disc bursting into cold gas
            p.gas(everywhere(), 0.45, r);
            p.gas(disc(80, 55, 20), 0.8, r);
            p.warm(glow(80, 55, 24, 255));
            break;
        default:  // two burners facing each other from the side walls
            p.gas(everywhere(), 0.4, r);
            p.gas(box(0, 20, 14, 80), 0.5, r, kRight, 0.7);
            p.gas(box(146, 20, kCols, 80), 0.5, r, kLeft, 0.7);
            p.warm([](int x, double sy) {
                if (sy < 20 || sy > 80) return 0.0;
                return x < 16 ? 255.0 : x > 144 ? 255.0 : 0.0;
            });
            break;
    }
    return p;
}

}  // namespace fire_patterns
