// Painting start patterns for the hexagonal lattice gas of modshow's hex and hexfire parts: a
// 160 x 100 grid of cells (bit 0 a rest particle, bits 1..6 a particle moving in direction
// 1..6, bit 7 a wall) with, for the burning gas, a heat byte per cell. Walls, gas regions of a
// chosen density and drift, and heat fields are laid down by shape predicates; the particles
// come from a seeded generator, so every pattern is the same on every run.
//
// Directions as seen on the screen (rows grow downward, odd columns half a cell lower):
// 1 up-right, 2 up, 3 up-left, 4 down-left, 5 down, 6 down-right.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace lattice_art {

constexpr int kCols = 160;
constexpr int kRows = 100;
constexpr int kCells = kCols * kRows;
constexpr uint8_t kWall = 0x80;

// Direction bits.
constexpr uint8_t kRest = 0x01;
constexpr uint8_t kUpRight = 0x02, kUp = 0x04, kUpLeft = 0x08;
constexpr uint8_t kDownLeft = 0x10, kDown = 0x20, kDownRight = 0x40;
// Drifts: the bits whose momenta sum to the named way.
constexpr uint8_t kRight = kUpRight | kDownRight;
constexpr uint8_t kLeft = kUpLeft | kDownLeft;

// A cell's position on the screen in cell units: odd columns sit half a cell lower.
inline double screen_y(int x, int y) { return y + ((x & 1) ? 0.5 : 0.0); }

// A small deterministic generator (xorshift) for the particles.
struct Random {
    uint32_t s;
    explicit Random(uint32_t seed) : s(seed ? seed : 1) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    double unit() { return (next() >> 8) / 16777216.0; }
};

struct Pattern {
    std::vector<uint8_t> state = std::vector<uint8_t>(kCells, 0);
    std::vector<uint8_t> heat = std::vector<uint8_t>(kCells, 0);

    uint8_t& at(int x, int y) { return state[static_cast<size_t>(y * kCols + x)]; }
    bool wall(int x, int y) const { return state[static_cast<size_t>(y * kCols + x)] & kWall; }

    // Every cell where `inside(x, sy)` holds (sy the screen row of the cell) becomes a wall.
    template <class F>
    void walls(F inside) {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x)
                if (inside(x, screen_y(x, y))) at(x, y) = kWall;
    }

    // A wall round the whole grid, `t` cells thick, so no particle leaves it.
    void border(int t = 1) {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x)
                if (x < t || x >= kCols - t || y < t || y >= kRows - t) at(x, y) = kWall;
    }

    // Particles in the open cells where `inside` holds: each of the seven particles (rest
    // included) with probability `density`, and each direction of `drift` with probability
    // `push` on top, so the gas flows that way.
    template <class F>
    void gas(F inside, double density, Random& rnd, uint8_t drift = 0, double push = 0) {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x) {
                if (wall(x, y) || !inside(x, screen_y(x, y))) continue;
                uint8_t v = 0;
                for (int k = 0; k < 7; ++k) {
                    const uint8_t bit = static_cast<uint8_t>(1 << k);
                    if (rnd.unit() < density) v |= bit;
                    if ((drift & bit) && rnd.unit() < push) v |= bit;
                }
                at(x, y) = v;
            }
    }

    // Empties the open cells where `inside` holds.
    template <class F>
    void clear(F inside) {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x)
                if (!wall(x, y) && inside(x, screen_y(x, y))) at(x, y) = 0;
    }

    // Heat (0..255) where `level(x, sy)` gives a value above 0; the highest value wins.
    template <class F>
    void warm(F level) {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x) {
                const double v = level(x, screen_y(x, y));
                if (v <= 0) continue;
                const int h = static_cast<int>(std::lround(v > 255 ? 255 : v));
                uint8_t& cell = heat[static_cast<size_t>(y * kCols + x)];
                if (h > cell) cell = static_cast<uint8_t>(h);
            }
    }

    // The state bytes alone (grt.dta's layout).
    const std::vector<uint8_t>& states() const { return state; }
    // (state, heat) pairs per cell (the burning gas's layout).
    std::vector<uint8_t> with_heat() const {
        std::vector<uint8_t> out(static_cast<size_t>(2 * kCells));
        for (int i = 0; i < kCells; ++i) {
            out[static_cast<size_t>(2 * i)] = state[static_cast<size_t>(i)];
            out[static_cast<size_t>(2 * i + 1)] = heat[static_cast<size_t>(i)];
        }
        return out;
    }
};

// Shape predicates over (column, screen row).
inline auto disc(double cx, double cy, double r) {
    return [=](int x, double sy) { return (x - cx) * (x - cx) + (sy - cy) * (sy - cy) <= r * r; };
}
inline auto ring(double cx, double cy, double r0, double r1) {
    return [=](int x, double sy) {
        const double d = (x - cx) * (x - cx) + (sy - cy) * (sy - cy);
        return d >= r0 * r0 && d <= r1 * r1;
    };
}
inline auto box(double x0, double y0, double x1, double y1) {
    return [=](int x, double sy) { return x >= x0 && x <= x1 && sy >= y0 && sy <= y1; };
}
inline auto everywhere() {
    return [](int, double) { return true; };
}

// Heat falling off smoothly from `peak` at the centre to 0 at radius r.
inline auto glow(double cx, double cy, double r, double peak) {
    return [=](int x, double sy) {
        const double d = std::sqrt((x - cx) * (x - cx) + (sy - cy) * (sy - cy)) / r;
        return d >= 1 ? 0.0 : peak * (1 - d * d);
    };
}

}  // namespace lattice_art
