// gen_grt_dta OUTPUT: writes "grt.dta", the 30 start patterns of modshow's lattice-gas part:
// 30 grids of 160 x 100 cell bytes, row-major, one after another (480000 bytes, no header).
//
// Each pattern starts something that moves at once, so every row of the script shows flow:
// dense gas bursting out of boxes and discs, jets through nozzles, streams past obstacles,
// shapes cut out of dense gas filling up, and streams colliding.
#include "assets/lattice_art.h"
#include "assets/write_output.h"

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace lattice_art;

constexpr double kDense = 0.55;   // about four particles a cell
constexpr double kThin = 0.08;    // a faint background gas
constexpr double kStream = 0.12;  // thermal part of a stream, under its drift

// A channel open at both ends: walls along the top and bottom rows only.
void channel(Pattern& p) {
    p.walls([](int, double sy) { return sy < 1 || sy >= kRows - 1.5; });
}

// A nozzle plate: a wall across column x with openings of `half` cells around the rows given.
void plate(Pattern& p, int x, std::initializer_list<double> openings, double half) {
    p.walls([&](int cx, double sy) {
        if (cx < x || cx > x + 1) return false;
        for (double o : openings)
            if (sy > o - half && sy < o + half) return false;
        return true;
    });
}

using Painter = std::function<void(Pattern&, Random&)>;

const std::vector<Painter>& painters() {
    static const std::vector<Painter> all = {
        // 0: a dense square bursting in a walled box.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas(box(60, 30, 100, 70), kDense, r);
        },
        // 1: the left third dense, the rest empty: a wall of gas breaking into the box.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas(box(0, 0, 52, kRows), kDense, r);
        },
        // 2: a jet through one nozzle out of a pressurised chamber.
        [](Pattern& p, Random& r) {
            p.border();
            plate(p, 40, {50}, 6);
            p.gas(box(0, 0, 39, kRows), kDense, r, kRight, 0.5);
            p.gas(box(42, 0, kCols, kRows), kThin, r);
        },
        // 3: a stream along a channel past a disc.
        [](Pattern& p, Random& r) {
            channel(p);
            p.walls(disc(50, 50, 12));
            p.gas(everywhere(), kStream, r, kRight, 0.6);
        },
        // 4: two streams meeting head on.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas(box(0, 0, 79, kRows), kStream, r, kRight, 0.7);
            p.gas(box(80, 0, kCols, kRows), kStream, r, kLeft, 0.7);
        },
        // 5: a ring cut out of dense gas.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas(everywhere(), kDense, r);
            p.clear(ring(80, 50, 18, 32));
        },
        // 6: three boxes of dense gas, each with a gap in its wall.
        [](Pattern& p, Random& r) {
            p.border();
            for (int b = 0; b < 3; ++b) {
                const double x0 = 12 + 50 * b;
                p.walls([=](int x, double sy) {
                    const bool edge = (x >= x0 && x <= x0 + 1) || (x >= x0 + 30 && x <= x0 + 31) ||
                                      (sy >= 30 && sy < 31.5) || (sy >= 68 && sy < 69.5);
                    const bool in = x >= x0 && x <= x0 + 31 && sy >= 30 && sy < 69.5;
                    const bool gap = b % 2 == 0 ? (sy >= 68 && x > x0 + 10 && x < x0 + 21)
                                                : (sy < 31.5 && x > x0 + 10 && x < x0 + 21);
                    return in && edge && !gap;
                });
                p.gas(box(x0 + 2, 32, x0 + 29, 67), kDense, r);
            }
        },
        // 7: a stream falling onto one that rises.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas(box(0, 0, kCols, 49), kStream, r, kDown, 0.7);
            p.gas(box(0, 50, kCols, kRows), kStream, r, kUp, 0.7);
        },
        // 8: a stream past a flat plate standing across it.
        [](Pattern& p, Random& r) {
            channel(p);
            p.walls(box(45, 30, 47, 70));
            p.gas(everywhere(), kStream, r, kRight, 0.6);
        },
        // 9: four dense discs bursting together.
        [](Pattern& p, Random& r) {
            p.border();
            for (const auto& c : {std::pair{40.0, 28.0}, {120.0, 28.0}, {40.0, 72.0}, {120.0, 72.0}})
                p.gas(disc(c.first, c.second, 13), kDense, r);
        },
        // 10: a cross cut out of dense gas.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas(everywhere(), kDense, r);
            p.clear(box(72, 15, 88, 85));
            p.clear(box(40, 42, 120, 58));
        },
        // 11: two jets from chambers at both ends, meeting in the middle.
        [](Pattern& p, Random& r) {
            p.border();
            plate(p, 30, {50}, 5);
            plate(p, 128, {50}, 5);
            p.gas(box(0, 0, 29, kRows), kDense, r, kRight, 0.5);
            p.gas(box(131, 0, kCols, kRows), kDense, r, kLeft, 0.5);
        },
        // 12: a stream through a field of small posts.
        [](Pattern& p, Random& r) {
            channel(p);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) p.walls(disc(50 + 18 * i, 18 + 21 * j + (i % 2) * 10, 3.5));
            p.gas(everywhere(), kStream, r, kRight, 0.6);
        },
        // 13: a dense diamond in an empty box.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas([](int x, double sy) { return std::abs(x - 80) / 1.6 + std::abs(sy - 50) <= 30; },
                  kDense, r);
        },
        // 14: a dense ring spreading inward and outward.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas(ring(80, 50, 22, 30), 0.7, r);
        },
        // 15: a stream past a wedge pointing into it.
        [](Pattern& p, Random& r) {
            channel(p);
            p.walls([](int x, double sy) { return x >= 40 && x <= 70 && std::abs(sy - 50) <= (x - 40) * 0.6; });
            p.gas(everywhere(), kStream, r, kRight, 0.6);
        },
        // 16: three jets rising from a chamber along the bottom.
        [](Pattern& p, Random& r) {
            p.border();
            p.walls([](int x, double sy) {
                if (sy < 74 || sy >= 76) return false;
                return !((x > 30 && x < 40) || (x > 75 && x < 85) || (x > 120 && x < 130));
            });
            p.gas(box(0, 77, kCols, kRows), kDense, r, kUp, 0.6);
        },
        // 17: streams crossing on the diagonals.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas([](int x, double sy) { return x < 80 && sy > 50; }, kStream, r, kUpRight, 0.8);
            p.gas([](int x, double sy) { return x >= 80 && sy <= 50; }, kStream, r, kDownLeft, 0.8);
        },
        // 18: dense gas with a grid of round holes.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas(everywhere(), kDense, r);
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 3; ++j) p.clear(disc(20 + 30 * i, 20 + 30 * j, 9));
        },
        // 19: a box of dense gas inside the box, open at its four corners.
        [](Pattern& p, Random& r) {
            p.border();
            p.walls([](int x, double sy) {
                const bool frame = ((x >= 50 && x <= 51) || (x >= 108 && x <= 109)) && sy >= 25 && sy <= 75;
                const bool lid = ((sy >= 25 && sy < 26.5) || (sy >= 74 && sy < 75.5)) && x >= 50 && x <= 109;
                const bool corner = (x < 60 || x > 99) && (sy < 35 || sy > 65);
                return (frame || lid) && !corner;
            });
            p.gas(box(52, 27, 107, 73), 0.7, r);
        },
        // 20: a shear layer: the upper half flows right, the lower half left.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas(box(0, 0, kCols, 49), kStream, r, kRight, 0.6);
            p.gas(box(0, 50, kCols, kRows), kStream, r, kLeft, 0.6);
        },
        // 21: a stream squeezed through a funnel.
        [](Pattern& p, Random& r) {
            channel(p);
            p.walls([](int x, double sy) {
                if (x < 50 || x > 90) return false;
                const double half = 48 - (x - 50) * 0.9;
                return std::abs(sy - 50) >= (half < 8 ? 8 : half) && std::abs(sy - 50) < (half < 8 ? 8 : half) + 2;
            });
            p.gas(box(0, 0, 70, kRows), kStream, r, kRight, 0.6);
        },
        // 22: dense and empty bands across the box.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas([](int x, double) { return (x / 16) % 2 == 0; }, kDense, r);
        },
        // 23: a stream past two staggered discs.
        [](Pattern& p, Random& r) {
            channel(p);
            p.walls(disc(40, 35, 9));
            p.walls(disc(75, 65, 9));
            p.gas(everywhere(), kStream, r, kRight, 0.6);
        },
        // 24: a stream running into a cup.
        [](Pattern& p, Random& r) {
            p.border();
            p.walls([](int x, double sy) {
                const bool back = x >= 120 && x <= 122 && sy >= 25 && sy <= 75;
                const bool arms = x >= 90 && x <= 122 && ((sy >= 25 && sy < 27.5) || (sy >= 73 && sy < 75.5));
                return back || arms;
            });
            p.gas(box(0, 0, 60, kRows), kStream, r, kRight, 0.7);
        },
        // 25: a chequerboard of dense and empty squares.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas([](int x, double sy) { return ((x / 20) + static_cast<int>(sy / 20)) % 2 == 0; }, kDense, r);
        },
        // 26: a jet out of a nozzle striking the far wall.
        [](Pattern& p, Random& r) {
            p.border();
            plate(p, 20, {50}, 8);
            p.walls(box(110, 20, 112, 80));
            p.gas(box(0, 0, 19, kRows), 0.6, r, kRight, 0.6);
        },
        // 27: a dense half disc hanging from the top wall.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas(disc(80, 0, 40), kDense, r);
        },
        // 28: four streams from the corners meeting in the middle.
        [](Pattern& p, Random& r) {
            p.border();
            p.gas(disc(25, 20, 16), kStream, r, kDownRight, 0.8);
            p.gas(disc(135, 20, 16), kStream, r, kDownLeft, 0.8);
            p.gas(disc(25, 80, 16), kStream, r, kUpRight, 0.8);
            p.gas(disc(135, 80, 16), kStream, r, kUpLeft, 0.8);
        },
        // 29: a burst among baffles.
        [](Pattern& p, Random& r) {
            p.border();
            for (int i = 0; i < 4; ++i) {
                const double x = 30 + 33 * i;
                p.walls(i % 2 == 0 ? box(x, 0, x + 1, 60) : box(x, 40, x + 1, kRows));
            }
            p.gas(disc(18, 75, 14), 0.75, r);
        },
    };
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_grt_dta OUTPUT\n");
        return 2;
    }
    std::vector<uint8_t> out;
    out.reserve(30 * kCells);
    uint32_t seed = 0x6a7e1;
    for (const Painter& paint : painters()) {
        Pattern p;
        Random rnd(seed);
        seed = seed * 69069u + 12345u;
        paint(p, rnd);
        out.insert(out.end(), p.states().begin(), p.states().end());
    }
    if (out.size() != 30u * kCells) {
        std::fprintf(stderr, "gen_grt_dta: %zu patterns painted, 30 wanted\n", out.size() / kCells);
        return 1;
    }
    return write_output("gen_grt_dta", argv[1], out);
}
