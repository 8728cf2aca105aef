// gen_dane_dat OUTPUT: paints the show's picture archive, "dane.dat", and writes it to OUTPUT.
//
// Layout (no header, every field a byte): the 640x480 sixteen-grey title picture as eight
// chunks of 19200 bytes (chunk k holds pixel k of every 8-pixel group, two groups a byte, low
// nibble first), then 23 records at fixed offsets: texture records (256x256 image and a
// 768-byte palette) and picture records (320x200 image and palette), 1660160 bytes in all.
//
// Each record is painted for the way the show uses it: tiling textures and environment maps in
// the colour range their scene loads (0-127, or 64-127 / 128-191 where a scene uses the stored
// indices with a palette part moved up), pictures with their own palettes, a height source, a
// glow mask and a dissolve order map whose values cover 1-255. Palettes are 6-bit (0-63).
#include "assets/art.h"
#include "assets/write_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using art::Image;
using art::Palette;
using art::Rgb;
using art::clamp01;
using art::fbm;
using art::pi;
using art::shade;

struct Record {
    Image image;
    Palette palette;
};

template <class F>
void paint(Image& img, F f) {
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) img.at(x, y) = f(x, y);
}

double wave(double cycles, double pos, double size, double phase = 0) {
    return std::sin(2 * pi * cycles * pos / size + phase);
}

// ---------------------------------------------------------------------------------------------
// Title: a grey sunset over a ridge line and a perspective floor, 640x480, sixteen greys.

// The mode's pixel value for each of the title greys, and the greys (6-bit DAC levels).
const int kTitleGreys[16] = {20, 41, 8, 4, 2, 30, 57, 16, 53, 12, 10, 47, 0, 22, 6, 59};

std::vector<uint8_t> title_picture() {
    // Pixel value 6 shows DAC entry 20 (grey 4 = 2), so it is left out; the others sorted by grey.
    std::vector<std::pair<int, int>> levels;  // (grey, pixel value)
    for (int v = 0; v < 16; ++v)
        if (v != 6) levels.push_back({kTitleGreys[v], v});
    std::sort(levels.begin(), levels.end());

    const int w = 640, h = 480, horizon = 330;
    auto ridge = [&](double x, double base, double amp, uint32_t seed) {
        return base - amp * fbm(x, 0.5, 640.0, 6, 4, seed);
    };
    auto intensity = [&](int x, int y) -> double {
        const double dx = x - 320.0, dy = y - 290.0;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (y < horizon) {
            double sky = 4 + 30.0 * y / horizon;
            if (r < 150) {
                // The sun, with horizontal gaps that widen toward the horizon.
                const double stripe = (y - 220) / 8.0;
                const bool gap = y > 220 && art::fract(stripe) < 0.15 + 0.05 * (y - 220) / 10.0;
                if (!gap) sky = 59 - 12.0 * (y - 140) / 150.0;
            }
            if (y > ridge(x, 300, 70, 5)) sky = 20;
            if (y > ridge(x + 300, 325, 45, 9)) sky = 8;
            return sky;
        }
        // The floor: perspective grid lines over a dark ground, brighter toward the horizon.
        const double depth = (y - horizon) / static_cast<double>(h - horizon);
        double ground = 2 + 8 * (1 - depth);
        const double z = 1.0 / (depth + 0.02);
        const bool hline = art::fract(z * 0.9) < 0.08 + 0.1 * depth;
        const double xs = (x - 320.0) / (y - horizon + 8.0);
        const bool vline = std::fabs(art::fract(xs * 1.5 + 0.5) - 0.5) < 0.06;
        // Lines fade into a haze toward the horizon, where they would crowd together.
        const double haze = art::smooth(clamp01(depth / 0.15));
        if (hline || vline) ground += (30 + 17 * depth - ground) * haze;
        return ground + (1 - haze) * 10;
    };
    std::vector<uint8_t> px(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = intensity(x, y);
            size_t k = 0;
            while (k + 1 < levels.size() && levels[k + 1].first <= v) ++k;
            int value = levels[k].second;
            if (k + 1 < levels.size()) {
                const double f = (v - levels[k].first) / (levels[k + 1].first - levels[k].first);
                if (f > art::bayer(x, y)) value = levels[k + 1].second;
            }
            px[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(value);
        }
    // Chunk k: pixel k of each group; byte j holds groups 2j (low nibble) and 2j+1 (high nibble).
    std::vector<uint8_t> out(153600, 0);
    for (int k = 0; k < 8; ++k)
        for (int g = 0; g < 38400; ++g) {
            const int y = g / 80, x = 8 * (g % 80) + k;
            const uint8_t v = px[static_cast<size_t>(y * w + x)];
            out[static_cast<size_t>(19200 * k + g / 2)] |= static_cast<uint8_t>(g % 2 ? v << 4 : v);
        }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Textures (256x256, tiling)

// An environment map: a lit sphere seen from the front, with a soft horizon band and a
// highlight to the upper left. Values in [0, 1].
double envmap(int x, int y) {
    const double dx = (x - 127.5) / 128.0, dy = (y - 127.5) / 128.0;
    const double d2 = std::min(1.0, dx * dx + dy * dy);
    const double base = 0.12 + 0.5 * (1 - d2) + (dy < 0 ? 0.12 * -dy : -0.08 * dy);
    const double spot = std::exp(-((dx + 0.32) * (dx + 0.32) + (dy + 0.36) * (dy + 0.36)) * 16);
    const double band = 0.22 * std::exp(-std::pow((dy - 0.08) * 12, 2)) * (1 - d2 * 0.5);
    return clamp01(base + 0.55 * spot + band);
}

// Landscape ground, coloured by height: the landscape reads texel (255 - h / 2, 255 - h / 2) for
// a height h, so along the diagonal the colour climbs from deep grass at (255, 255) to rock and
// snow at (128, 128). Off the diagonal the bands run on (the texture is never sampled there).
// Colours 0-126: the glow shows a brightened copy of 0-126 in 128-254, and 255 is the logo's.
Record landscape_texture() {
    Record r{Image(256, 256), {}};
    paint(r.image, [](int x, int y) {
        const int t = (x + y) / 2;                          // the diagonal texel this band meets
        const double h = (255 - std::abs(2 * t - 255)) / 255.0;  // 0 at t = 255, 1 at t = 128
        const double fine = fbm(x, y, 256, 32, 2, 12);
        return shade(clamp01(h + 0.04 * (fine - 0.5)), 0, 127, x, y);
    });
    r.palette.ramp(0, 128, {{4, 12, 3}, {10, 28, 6}, {22, 38, 10}, {42, 40, 22}, {34, 24, 14}, {52, 50, 46}});
    r.palette.copy(0, 128, 128);
    return r;
}

// Gold environment map for the water scene's object (0-127, moved up by the scene).
Record gold_envmap() {
    Record r{Image(256, 256), {}};
    paint(r.image, [](int x, int y) { return shade(envmap(x, y), 0, 128, x, y); });
    r.palette.ramp(0, 128, {{2, 1, 0}, {20, 10, 2}, {44, 30, 8}, {60, 50, 24}, {63, 63, 56}});
    r.palette.copy(0, 128, 128);
    return r;
}

// Water: a net of bright caustic lines over deep blue, tiling (0-127 without 40).
Record water_texture() {
    Record r{Image(256, 256), {}};
    paint(r.image, [](int x, int y) {
        const double w1 = fbm(x, y, 256, 4, 3, 21), w2 = fbm(x, y, 256, 4, 3, 22);
        const double a = 1 - std::fabs(wave(4, x + 40 * w1, 256));
        const double b = 1 - std::fabs(wave(4, y + 40 * w2, 256));
        const double c = std::pow(a, 6) + std::pow(b, 6);
        const double depth = fbm(x, y, 256, 2, 3, 23);
        const uint8_t v = shade(clamp01(0.15 + 0.35 * depth + 0.5 * c), 0, 128, x, y);
        // Colour 40 is the water scene's logo red: its texels take a neighbour instead.
        return v == 40 ? static_cast<uint8_t>((x + y) % 2 ? 39 : 41) : v;
    });
    r.palette.ramp(0, 128, {{1, 4, 14}, {4, 14, 34}, {12, 34, 50}, {34, 54, 60}, {60, 63, 63}});
    r.palette.copy(0, 128, 128);
    return r;
}

// Copper panels with bevelled edges and rivets; stored colours 64-127, palette entries 0-63
// (the scene puts the palette's first 64 entries at DAC 64-127).
Record copper_panels() {
    Record r{Image(256, 256), {}};
    paint(r.image, [](int x, int y) {
        const int tx = x % 64, ty = y % 64;
        double v = 0.45 + 0.2 * fbm(x, y, 256, 16, 3, 31);
        const int edge = std::min(std::min(tx, ty), std::min(63 - tx, 63 - ty));
        if (edge < 4) v = (tx < 4 || ty < 4) && tx + ty < 124 ? 0.9 : 0.15;  // light top-left, dark bottom-right
        if (edge < 1) v = 0.05;
        for (int cx : {10, 54})
            for (int cy : {10, 54}) {
                const double d = std::hypot(tx - cx, ty - cy);
                if (d < 3.5) v = 0.95 - 0.25 * (tx - cx + ty - cy + 5) / 10;
            }
        return shade(v, 64, 64, x, y);
    });
    r.palette.ramp(0, 64, {{4, 1, 0}, {24, 10, 4}, {44, 24, 10}, {60, 44, 26}, {63, 60, 50}});
    r.palette.copy(0, 64, 64);
    return r;
}

// Blue-white marble, tiling (0-127, moved up by the scene).
Record marble() {
    Record r{Image(256, 256), {}};
    paint(r.image, [](int x, int y) {
        const double t = fbm(x, y, 256, 4, 5, 41);
        const double vein = std::fabs(std::sin(2 * pi * (2.0 * x + 1.0 * y) / 256 + 7 * t));
        return shade(clamp01(0.15 + 0.85 * std::pow(vein, 0.35)), 0, 128, x, y);
    });
    r.palette.ramp(0, 128, {{4, 8, 20}, {16, 26, 44}, {40, 48, 58}, {60, 62, 63}});
    r.palette.copy(0, 128, 128);
    return r;
}

// Purple bricks, tiling (0-126 without 113; 127 is the logo colour of the scenes that use it).
// Entry 113 is the tunnel columns' and border's colour: a warm gold that stands out against
// the purple, so the bricks never use it.
Record bricks() {
    Record r{Image(256, 256), {}};
    paint(r.image, [](int x, int y) {
        const int row = y / 32;
        const int bx = (x + (row % 2) * 32) % 64, by = y % 32;
        const double n = fbm(x, y, 256, 16, 3, 51);
        const double brick = 0.35 + 0.3 * art::noise((x + (row % 2) * 32) / 64, row, 4, 52) + 0.25 * n;
        double v = brick;
        if (bx < 3 || by < 3) v = 0.05 + 0.1 * n;               // mortar
        else if (bx < 6 || by < 6) v = brick + 0.2;            // lit upper and left rim
        else if (bx > 60 || by > 28) v = brick - 0.15;         // shaded lower and right rim
        const uint8_t c = shade(v, 0, 127, x, y);
        return c == 113 ? static_cast<uint8_t>(114) : c;
    });
    r.palette.ramp(0, 127, {{2, 1, 6}, {14, 8, 28}, {32, 22, 50}, {56, 50, 63}});
    r.palette.set(113, {63, 46, 8});
    r.palette.set(127, {48, 0, 0});
    r.palette.copy(0, 128, 128);
    return r;
}

// Ice-blue environment map for the tunnel's object (0-127, moved up by the scene).
Record ice_envmap() {
    Record r{Image(256, 256), {}};
    paint(r.image, [](int x, int y) { return shade(envmap(x, y), 0, 128, x, y); });
    r.palette.ramp(0, 128, {{0, 2, 6}, {6, 18, 34}, {20, 40, 56}, {46, 58, 63}, {63, 63, 63}});
    r.palette.copy(0, 128, 128);
    return r;
}

// The sprite card: a stage behind the dancing figure, a gradient with fine diagonal lines in a
// bevelled gold frame. The card shows texture rows 41-208 across the whole width, so the frame
// runs round exactly that area. Stored colours 128-191, palette entries 0-63 (the scene puts
// them at DAC 128-191).
Record sprite_card() {
    constexpr int top = 41, bottom = 208;
    Record r{Image(256, 256), {}};
    paint(r.image, [&](int x, int y) {
        const int yc = std::clamp(y, top, bottom);
        const int edge = std::min(std::min(x, 255 - x), std::min(yc - top, bottom - yc));
        const double depth = static_cast<double>(yc - top) / (bottom - top);
        double v = 0.2 + 0.35 * depth + ((x + y) % 16 < 2 ? 0.08 : 0);
        if (edge < 10) v = 0.75 + 0.2 * std::sin(edge * pi / 10);
        if (edge == 10 || edge == 11) v = 0.08;
        return shade(v, 128, 64, x, y);
    });
    r.palette.ramp(0, 64, {{6, 0, 2}, {30, 6, 4}, {54, 26, 8}, {63, 54, 36}});
    r.palette.copy(0, 64, 128);
    return r;
}

// Fire plasma, tiling (0-126).
Record fire_plasma() {
    Record r{Image(256, 256), {}};
    paint(r.image, [](int x, int y) {
        const double p = wave(2, x, 256) + wave(3, y, 256, 1) + wave(1, x + y, 256, 2) + wave(2, x - y, 256);
        const double n = fbm(x, y, 256, 8, 3, 61);
        return shade(0.5 + 0.5 * std::sin(p * 1.4 + 3 * n), 0, 127, x, y);
    });
    r.palette.ramp(0, 127, {{2, 0, 0}, {28, 4, 0}, {54, 22, 2}, {63, 50, 14}, {63, 63, 48}});
    r.palette.set(127, {48, 0, 0});
    r.palette.copy(0, 128, 128);
    return r;
}

// Green circuit grid: glowing lines on 32-pixel cells with nodes, tiling (0-126).
Record circuit() {
    Record r{Image(256, 256), {}};
    paint(r.image, [](int x, int y) {
        const int cx = x % 32, cy = y % 32;
        const double dl = std::min(std::abs(cx - 16), std::abs(cy - 16));
        double v = 0.1 + 0.12 * fbm(x, y, 256, 16, 2, 71);
        v += 0.7 * std::exp(-dl * dl / 3.0);
        const double dn = std::hypot(cx - 16, cy - 16);
        if (dn < 6) v = 0.95 - dn * 0.05;
        return shade(v, 0, 127, x, y);
    });
    r.palette.ramp(0, 127, {{0, 3, 1}, {2, 16, 6}, {10, 40, 16}, {40, 63, 44}});
    r.palette.set(127, {48, 0, 0});
    r.palette.copy(0, 128, 128);
    return r;
}

// Bevelled checkerboard in cyan and magenta, tiling (0-62 cyan, 63-125 magenta).
Record checkers() {
    Record r{Image(256, 256), {}};
    paint(r.image, [](int x, int y) {
        const int cx = x % 32, cy = y % 32;
        const bool odd = ((x / 32) + (y / 32)) % 2;
        double v = 0.55 - 0.25 * (cx + cy) / 62.0;
        const int edge = std::min(std::min(cx, cy), std::min(31 - cx, 31 - cy));
        if (edge < 3) v = (cx < 3 || cy < 3) ? 0.95 : 0.1;
        return shade(v, odd ? 63 : 0, 63, x, y);
    });
    r.palette.ramp(0, 63, {{0, 4, 8}, {4, 30, 40}, {30, 60, 63}});
    r.palette.ramp(63, 63, {{6, 0, 8}, {38, 6, 40}, {63, 36, 60}});
    r.palette.set(126, {0, 0, 0});
    r.palette.set(127, {48, 0, 0});
    r.palette.copy(0, 128, 128);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Pictures (320x200)

// Dusk sky with soft clouds over a dark plain with a perspective grid (colours 0-62: 63 is the
// two-objects scene's logo red).
Record dusk_background() {
    Record r{Image(320, 200), {}};
    paint(r.image, [](int x, int y) {
        if (y < 140) {
            const double cloud = std::pow(fbm(x, y * 2.5, 320, 4, 4, 81), 2.0);
            return shade(0.15 + 0.55 * y / 140.0 + 0.35 * cloud, 0, 63, x, y);
        }
        const double depth = (y - 140) / 60.0;
        const bool line = art::fract(1.5 / (depth + 0.05)) < 0.1 ||
                          std::fabs(art::fract((x - 160.0) / (y - 132.0) * 1.2) - 0.5) > 0.45;
        const double haze = art::smooth(clamp01(depth / 0.2));
        return shade(0.08 + (line ? (0.47 - 0.3 * depth) * haze : 0) + 0.25 * (1 - haze), 0, 63, x, y);
    });
    r.palette.ramp(0, 64, {{1, 1, 6}, {6, 8, 26}, {22, 26, 50}, {50, 40, 46}, {63, 52, 40}});
    r.palette.copy(0, 64, 64);
    return r;
}

// Stars over a nebula (colours 0-95 the cloud, 96-127 stars; moved up by the scene).
Record nebula() {
    Record r{Image(320, 200), {}};
    paint(r.image, [](int x, int y) {
        const uint32_t h = art::hash(x, y, 91);
        if (h % 500 == 0) return static_cast<uint8_t>(96 + (h >> 16) % 32);
        const double n = fbm(x, y, 320, 3, 5, 92);
        const double m = fbm(x, y, 320, 6, 3, 93);
        return shade(clamp01((n - 0.3) * 1.8) * (0.6 + 0.4 * m), 0, 96, x, y);
    });
    r.palette.ramp(0, 96, {{0, 0, 2}, {10, 2, 20}, {34, 6, 36}, {56, 24, 30}, {63, 50, 30}});
    r.palette.ramp(96, 32, {{30, 30, 36}, {63, 63, 63}});
    r.palette.copy(0, 128, 128);
    return r;
}

// The landscape's glow mask: a disc and a ring around the screen centre.
Record glow_mask() {
    Record r{Image(320, 200), {}};
    paint(r.image, [](int x, int y) {
        const double d = std::hypot((x - 160) / 1.2, y - 110.0);
        return static_cast<uint8_t>(d < 48 || (d > 62 && d < 74) ? 1 : 0);
    });
    return r;
}

// Sunset over the sea: black 0, sky 1-95, sun 96-127, far hills 128-159, near hills 160-191,
// sea 192-255.
Record sunset() {
    Record r{Image(320, 200), {}};
    const int horizon = 130;
    paint(r.image, [&](int x, int y) -> uint8_t {
        const double sd = std::hypot(x - 200.0, (y - 105.0) * 1.05);
        if (y < horizon) {
            const double far = 112 - 26 * fbm(x, 0.5, 320, 5, 4, 101);
            const double taper = 0.4 + 0.6 * art::smooth(clamp01((180 - x) / 80.0));  // hills low under the sun
            const double near = 126 - 34 * fbm(x + 500, 0.5, 320, 3, 4, 102) * taper;
            if (y > near) return shade((y - near) / 40.0 + 0.2 * fbm(x, y, 320, 20, 2, 103), 160, 32, x, y);
            if (y > far) return shade((y - far) / 30.0, 128, 32, x, y);
            if (sd < 28) return shade(1 - sd / 28, 96, 32, x, y);
            return shade(y / 130.0 + 0.08 * std::exp(-sd / 60), 1, 95, x, y);
        }
        // Sea: darker toward the viewer, with a glittering path under the sun.
        const double depth = (y - horizon) / 70.0;
        const double ripple = 0.5 + 0.5 * std::sin(y * y * 0.05 + fbm(x, y * 4, 320, 16, 2, 104) * 6);
        const double path = std::exp(-std::pow((x - 200) / (18 + 40 * depth), 2)) * ripple;
        return shade(0.45 * (1 - depth) + 0.55 * path, 192, 64, x, y);
    });
    // Entry 0 stays black: it is the screen the intro's halves slide onto.
    r.palette.ramp(1, 95, {{6, 4, 20}, {24, 8, 34}, {50, 18, 30}, {62, 38, 18}, {63, 52, 26}});
    r.palette.ramp(96, 32, {{63, 44, 14}, {63, 63, 46}});
    r.palette.ramp(128, 32, {{26, 12, 30}, {18, 8, 24}});
    r.palette.ramp(160, 32, {{10, 4, 14}, {3, 1, 5}});
    r.palette.ramp(192, 64, {{2, 2, 10}, {14, 8, 26}, {46, 26, 20}, {63, 52, 30}});
    return r;
}

// A ringed planet over stars: space 0, stars 1-15, planet 16-143, rings 144-207, glow 208-255.
Record ringed_planet() {
    Record r{Image(320, 200), {}};
    const double cx = 150, cy = 100, rad = 62;
    paint(r.image, [&](int x, int y) -> uint8_t {
        const double dx = x - cx, dy = y - cy;
        // Ring plane: an ellipse tilted a little; u is the distance in the ring plane.
        const double rx = dx * 0.96 + dy * 0.28, ry = -dx * 0.28 + dy * 0.96;
        const double u = std::hypot(rx, ry * 4.2);
        const bool ring = u > 80 && u < 132 && std::sin(u * 0.9) > -0.6;
        const double d = std::hypot(dx, dy);
        const bool front = ry > 0;  // ring half in front of the planet
        if (ring && (front || d > rad)) {
            const double shadow = d < rad + 4 && !front ? 0.5 : 1.0;
            return shade((0.4 + 0.6 * (u - 80) / 52 * 0.5 + 0.3 * std::sin(u * 0.5)) * shadow, 144, 64, x, y);
        }
        if (d < rad) {
            const double nz = std::sqrt(1 - (d / rad) * (d / rad));
            const double light = clamp01(0.15 + 0.85 * (nz * 0.7 - dx / rad * 0.45 - dy / rad * 0.35));
            const double band = 0.5 + 0.5 * std::sin(dy / rad * 14 + 2 * fbm(x, y * 3, 320, 8, 3, 111));
            return shade(light * (0.7 + 0.3 * band), 16, 128, x, y);
        }
        if (d < rad + 6) return shade(0.6 * (1 - (d - rad) / 6), 208, 48, x, y);
        const uint32_t h = art::hash(x, y, 112);
        if (h % 90 == 0) return static_cast<uint8_t>(1 + (h >> 20) % 15);
        return 0;
    });
    r.palette.set(0, {0, 0, 3});
    r.palette.ramp(1, 15, {{20, 20, 26}, {63, 63, 63}});
    r.palette.ramp(16, 128, {{2, 1, 4}, {26, 12, 8}, {48, 32, 16}, {62, 54, 38}});
    r.palette.ramp(144, 64, {{10, 8, 10}, {40, 36, 30}, {60, 56, 48}});
    r.palette.ramp(208, 48, {{0, 0, 3}, {16, 24, 44}});
    return r;
}

// Pictures shown through the RGB display: there a picture row is three scan lines, 1.8 times a
// pixel's width high on the 4:3 screen, so round shapes are measured with rows this tall.
constexpr double kRgbRowAspect = 1.8;

// A shaded sphere over a neon grid at the horizon (shown through the RGB display: rows 31-163),
// round on screen.
Record neon_sphere() {
    constexpr double kRadius = 46;
    Record r{Image(320, 200), {}};
    const int horizon = 112;
    paint(r.image, [&](int x, int y) -> uint8_t {
        const double dx = x - 160.0, dy = (y - 82.0) * kRgbRowAspect, d = std::hypot(dx, dy);
        if (d < kRadius) {
            const double nz = std::sqrt(1 - (d / kRadius) * (d / kRadius));
            const double l = clamp01(0.1 + 0.9 * (nz * 0.6 - dx / kRadius * 0.3 - dy / kRadius * 0.5));
            const double highlight =
                std::pow(clamp01(nz * 0.5 - dx / kRadius * 0.4 - dy / kRadius * 0.6 + 0.1), 12);
            return shade(clamp01(l * 0.85 + highlight), 128, 128, x, y);
        }
        if (y < horizon) return shade(y / static_cast<double>(horizon), 0, 64, x, y);
        const double depth = (y - horizon) / 88.0;
        const double z = 1 / (depth + 0.04);
        const double gl = std::min(std::fabs(art::fract(z * 0.6) - 0.5),
                                   std::fabs(art::fract((x - 160.0) / (y - horizon + 6.0) * 1.3) - 0.5));
        return shade(clamp01(1 - gl * 7) * (0.3 + 0.7 * depth), 64, 64, x, y);
    });
    r.palette.ramp(0, 64, {{2, 0, 10}, {14, 2, 28}, {44, 10, 40}, {63, 36, 30}});
    r.palette.ramp(64, 64, {{2, 0, 8}, {30, 4, 40}, {63, 20, 63}});
    r.palette.ramp(128, 128, {{4, 2, 12}, {10, 30, 50}, {40, 56, 63}, {63, 63, 63}});
    return r;
}

// Interference of two ring systems in a cycling rainbow palette, shown through the RGB display
// with round rings.
Record interference() {
    Record r{Image(320, 200), {}};
    paint(r.image, [](int x, int y) {
        const double a = std::hypot(x - 110.0, (y - 80.0) * kRgbRowAspect);
        const double b = std::hypot(x - 220.0, (y - 120.0) * kRgbRowAspect);
        const double v = art::fract((a + b) / 48.0 + 0.5 * std::sin(a / 17.0) * std::sin(b / 23.0) * 0.3);
        const double fade = std::fabs(std::sin((a - b) / 30.0));
        return static_cast<uint8_t>(static_cast<int>(v * 128) + (fade > 0.5 ? 128 : 0));
    });
    for (int i = 0; i < 128; ++i) {
        const double t = 2 * pi * i / 128;
        const Rgb c{32 + 30 * std::sin(t), 32 + 30 * std::sin(t + 2.094), 32 + 30 * std::sin(t + 4.189)};
        r.palette.set(i, c);
        r.palette.set(128 + i, {c.r * 0.55, c.g * 0.55, c.b * 0.55});
    }
    return r;
}

// A moonlit sea: night sky 0-63, moon 64-127, stars 128-143, sea 144-255.
Record moonlit_sea() {
    Record r{Image(320, 200), {}};
    const int horizon = 128;
    paint(r.image, [&](int x, int y) -> uint8_t {
        const double dx = x - 228.0, dy = y - 60.0, d = std::hypot(dx, dy);
        if (y < horizon) {
            if (d < 30) {
                const double crater = fbm(x, y, 320, 24, 3, 121);
                return shade(0.55 + 0.45 * std::sqrt(1 - (d / 30) * (d / 30)) * (0.75 + 0.25 * crater), 64, 64, x, y);
            }
            const uint32_t h = art::hash(x, y, 122);
            if (h % 150 == 0) return static_cast<uint8_t>(128 + (h >> 20) % 16);
            return shade(0.1 + 0.5 * y / horizon + 0.35 * std::exp(-(d - 30) / 30), 0, 64, x, y);
        }
        const double depth = (y - horizon) / 72.0;
        const double ripple = 0.5 + 0.5 * std::sin(y * y * 0.06 + 5 * fbm(x, y * 4, 320, 16, 2, 123));
        const double path = std::exp(-std::pow((x - 228) / (10 + 34 * depth), 2)) * ripple;
        return shade(0.35 * (1 - depth) + 0.65 * path, 144, 112, x, y);
    });
    r.palette.ramp(0, 64, {{0, 0, 4}, {2, 4, 16}, {10, 16, 32}, {26, 32, 44}});
    r.palette.ramp(64, 64, {{30, 32, 36}, {63, 63, 58}});
    r.palette.ramp(128, 16, {{24, 24, 30}, {63, 63, 63}});
    r.palette.ramp(144, 112, {{0, 1, 6}, {6, 12, 26}, {34, 40, 50}, {63, 63, 60}});
    return r;
}

// Bump map source: heights of an emblem (raised rings, a star, studs) on a softly rippled plate;
// palette a dark-to-bright copper ramp (the relief's brightness picks the index).
Record emblem_relief() {
    Record r{Image(320, 200), {}};
    paint(r.image, [](int x, int y) {
        const double dx = x - 160.0, dy = y - 100.0, d = std::hypot(dx, dy);
        double h = 60 + 20 * fbm(x, y, 320, 8, 3, 131);
        h += 90 * std::exp(-std::pow((d - 80) / 6, 2)) + 70 * std::exp(-std::pow((d - 62) / 4, 2));
        const double a = std::atan2(dy, dx);
        const double star = 44 * (0.6 + 0.4 * std::cos(5 * a));
        if (d < star) h += 110 * std::sqrt(1 - d / star);
        for (int k = 0; k < 8; ++k) {
            const double sx = 160 + 100 * std::cos(k * pi / 4), sy = 100 + 100 * std::sin(k * pi / 4) * 0.8;
            const double sd = std::hypot(x - sx, y - sy);
            if (sd < 9) h += 80 * std::sqrt(1 - (sd / 9) * (sd / 9));
        }
        return static_cast<uint8_t>(std::clamp(h, 0.0, 255.0));
    });
    r.palette.ramp(0, 256, {{0, 0, 0}, {14, 6, 2}, {36, 18, 8}, {54, 36, 18}, {63, 58, 44}});
    return r;
}

// Landscape height source: rolling hills with a winding valley, 0-255. The landscape shows a
// 30 x 30 window of it at a time, so the hills are about 20 pixels across: each window holds a
// few of them.
Record hills() {
    Record r{Image(320, 200), {}};
    paint(r.image, [](int x, int y) {
        const double n = fbm(x, y, 320, 16, 3, 141);
        const double valley = art::smooth(clamp01(std::fabs(y - 100 - 40 * std::sin(x / 45.0)) / 60.0));
        const double hill = art::smooth(clamp01((n - 0.3) / 0.4));
        return static_cast<uint8_t>(std::clamp(255 * (0.25 * valley + 0.75 * hill * (0.3 + 0.7 * valley)), 0.0, 255.0));
    });
    r.palette.ramp(0, 256, {{0, 0, 0}, {63, 63, 63}});
    return r;
}

// Soft plasma in deep blues and violets, dim so an object stands out (0-126 without 63, moved
// up).
Record dim_plasma() {
    Record r{Image(320, 200), {}};
    paint(r.image, [](int x, int y) {
        const double p = std::sin(x / 37.0) + std::sin(y / 23.0 + 1) + std::sin((x + y) / 51.0) +
                         std::sin(std::hypot(x - 200.0, y - 60.0) / 29.0);
        const uint8_t v = shade(0.5 + 0.5 * std::sin(p * 1.2), 0, 127, x, y);
        // 63 and 127 stay free: raised by 128 the plasma would otherwise show in the logo red.
        return v == 63 ? static_cast<uint8_t>((x + y) % 2 ? 62 : 64) : v;
    });
    r.palette.ramp(0, 128, {{1, 1, 6}, {6, 3, 18}, {14, 6, 30}, {6, 14, 28}, {2, 4, 12}});
    r.palette.copy(0, 128, 128);
    return r;
}

// Dissolve order: a swirl from the centre outward, roughened by noise and equalised so that
// every value 1-255 holds about the same number of pixels (the dissolve then runs evenly).
Record dissolve_map() {
    Record r{Image(320, 200), {}};
    std::vector<std::pair<double, int>> order;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const double dx = x - 160.0, dy = (y - 100.0) * 1.6;
            const double d = std::hypot(dx, dy) / 190.0;
            const double a = std::atan2(dy, dx) / (2 * pi);
            const double v = d + 0.12 * std::sin(2 * pi * (a * 3 + d * 2)) + 0.15 * fbm(x, y, 320, 10, 3, 151);
            order.push_back({v, y * 320 + x});
        }
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i)
        r.image.px[static_cast<size_t>(order[i].second)] = static_cast<uint8_t>(255 - i * 255 / order.size());
    r.palette.ramp(0, 256, {{0, 0, 0}, {63, 63, 63}});
    return r;
}

// ---------------------------------------------------------------------------------------------

struct Entry {
    int number;
    uint32_t offset;
    bool texture;
    Record (*make)();
};

const Entry kEntries[23] = {
    {1, 0x25800, true, landscape_texture}, {2, 0x35B00, true, gold_envmap},   {3, 0x45E00, true, water_texture},
    {4, 0x56100, true, copper_panels},     {5, 0x66400, true, marble},        {6, 0x76700, true, bricks},
    {7, 0x86A00, true, ice_envmap},        {8, 0x96D00, true, sprite_card},   {9, 0xA7000, false, dusk_background},
    {10, 0xB6D00, false, nebula},          {11, 0xC6A00, false, glow_mask},   {12, 0xD6700, false, sunset},
    {13, 0xE6400, false, ringed_planet},   {14, 0xF6100, false, neon_sphere}, {15, 0x105E00, false, interference},
    {16, 0x115B00, false, moonlit_sea},    {17, 0x125800, false, emblem_relief}, {18, 0x135500, false, hills},
    {19, 0x145200, true, fire_plasma},     {20, 0x155500, true, circuit},     {21, 0x165800, true, checkers},
    {22, 0x175B00, false, dim_plasma},     {23, 0x185800, false, dissolve_map},
};
constexpr size_t kArchiveSize = 1660160;

std::vector<uint8_t> build_archive() {
    std::vector<uint8_t> out = title_picture();
    for (const Entry& e : kEntries) {
        if (out.size() != e.offset) throw std::runtime_error("record " + std::to_string(e.number) + " misplaced");
        const Record r = e.make();
        const size_t image_size = e.texture ? 65536 : 64000;
        if (r.image.px.size() != image_size) throw std::runtime_error("record " + std::to_string(e.number) + " size");
        out.insert(out.end(), r.image.px.begin(), r.image.px.end());
        out.insert(out.end(), r.palette.bytes.begin(), r.palette.bytes.end());
    }
    if (out.size() != kArchiveSize) throw std::runtime_error("archive size");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_dane_dat OUTPUT\n");
        return 2;
    }
    try {
        return write_output("gen_dane_dat", argv[1], build_archive());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_dane_dat: %s\n", e.what());
        return 1;
    }
}
