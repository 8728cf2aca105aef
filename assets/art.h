// Procedural picture helpers for our generated archive: tileable value noise, fractal sums,
// 6-bit VGA palettes built from colour ramps, indexed images.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace art {

constexpr double pi = 3.14159265358979323846;

inline double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
inline double smooth(double t) { return t * t * (3 - 2 * t); }
inline double fract(double v) { return v - std::floor(v); }

// An indexed image, row-major, one byte a pixel.
struct Image {
    int w, h;
    std::vector<uint8_t> px;
    Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height), 0) {}
    uint8_t& at(int x, int y) { return px[static_cast<size_t>(y * w + x)]; }
};

// 6-bit colour (each component 0-63).
struct Rgb {
    double r, g, b;
};

// 256 entries of 6-bit red, green, blue.
struct Palette {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(768, 0);
    void set(int entry, Rgb c) {
        const double v[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k)
            bytes[static_cast<size_t>(entry * 3 + k)] = static_cast<uint8_t>(std::lround(std::clamp(v[k], 0.0, 63.0)));
    }
    // Entries first..first+count-1 run through the colour stops, evenly spaced.
    void ramp(int first, int count, std::initializer_list<Rgb> stops) {
        const std::vector<Rgb> s(stops);
        for (int i = 0; i < count; ++i) {
            const double t = count > 1 ? static_cast<double>(i) / (count - 1) * (s.size() - 1) : 0.0;
            const size_t k = std::min(static_cast<size_t>(t), s.size() - 2);
            const double f = t - static_cast<double>(k);
            set(first + i, {s[k].r + (s[k + 1].r - s[k].r) * f, s[k].g + (s[k + 1].g - s[k].g) * f,
                            s[k].b + (s[k + 1].b - s[k].b) * f});
        }
    }
    // Copies entries first..first+count-1 to start at `to`.
    void copy(int first, int count, int to) {
        std::copy_n(bytes.begin() + first * 3, count * 3, bytes.begin() + to * 3);
    }
};

inline uint32_t hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Value noise in [0, 1] on a lattice that repeats every `period` cells in both directions.
inline double noise(double x, double y, int period, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    auto v = [&](int i, int j) {
        const int pi_ = ((i % period) + period) % period, pj = ((j % period) + period) % period;
        return (hash(pi_, pj, seed) >> 8) / 16777216.0;
    };
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * tx;
    const double b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

// Fractal sum of `octaves` noise layers over a square of `size` pixels that tiles: the first
// layer has `cells` lattice cells across, each next one twice as many at half the weight.
// Result in [0, 1].
inline double fbm(double x, double y, double size, int cells, int octaves, uint32_t seed) {
    double sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        const int c = cells << o;
        sum += weight * noise(x * c / size, y * c / size, c, seed + static_cast<uint32_t>(o) * 101u);
        total += weight;
        weight *= 0.5;
    }
    return sum / total;
}

// 4x4 ordered-dither threshold in [0, 1).
inline double bayer(int x, int y) {
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[y & 3][x & 3] + 0.5) / 16.0;
}

// Index `first + v (count - 1)` for v in [0, 1], dithered between neighbouring entries.
inline uint8_t shade(double v, int first, int count, int x, int y) {
    const double t = clamp01(v) * (count - 1);
    const int base = static_cast<int>(t);
    const int step = (t - base) > bayer(x, y) && base + 1 < count ? 1 : 0;
    return static_cast<uint8_t>(first + base + step);
}

}  // namespace art
