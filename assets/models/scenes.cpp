// The object part's two scene palettes, their shared background and the dot cloud's points.
//
// Both palettes: entries 0..63 a cool silver ramp from black to white-blue, the colours of the
// light table the object is mapped with (entry 40, the dots' colour, a light silver); 64..247
// black; 255 white. Scene 0 adds four dark blues at 251..254 (the background's colours) and
// three more at 248..250; scene 1 has 248..254 black, so the background vanishes.
// The background is a soft glow toward the upper middle of the screen, ordered-dithered
// through the four blues.
#include <algorithm>
#include <cmath>

#include "assets/models/models.h"

namespace models {

std::vector<uint8_t> scene_palette(int scene) {
    std::vector<uint8_t> p(768, 0);
    auto set = [&](int e, int r, int g, int b) {
        p[static_cast<size_t>(e * 3)] = static_cast<uint8_t>(r);
        p[static_cast<size_t>(e * 3 + 1)] = static_cast<uint8_t>(g);
        p[static_cast<size_t>(e * 3 + 2)] = static_cast<uint8_t>(b);
    };
    for (int k = 0; k < 64; ++k) {
        const double t = k / 63.0;
        set(k, static_cast<int>(std::lround(63 * std::pow(t, 1.15))),
            static_cast<int>(std::lround(63 * std::pow(t, 1.05))), static_cast<int>(std::lround(63 * std::pow(t, 0.9))));
    }
    set(255, 63, 63, 63);
    if (scene == 0) {
        const int blues[7][3] = {{0, 0, 4}, {0, 0, 6}, {0, 0, 8}, {0, 0, 9}, {1, 0, 10}, {5, 2, 14}, {8, 3, 16}};
        for (int i = 0; i < 7; ++i) set(248 + i, blues[i][0], blues[i][1], blues[i][2]);
    }
    return p;
}

std::vector<uint8_t> scene_background() {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint8_t> pic(64000);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const double dx = (x - 160) / 200.0, dy = (y - 70) / 150.0;
            const double glow = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            const double level = 3.0 * glow * glow + (bayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
            const int k = std::clamp(static_cast<int>(std::lround(level)), 0, 3);
            pic[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(251 + k);
        }
    }
    return pic;
}

Points sphere_points() {
    constexpr int kPoints = 300;
    constexpr double kRadius = 3520;
    Points p;
    const double golden = pi * (3 - std::sqrt(5.0));
    for (int k = 0; k < kPoints; ++k) {
        const double h = 1 - 2 * (k + 0.5) / kPoints;
        const double r = std::sqrt(1 - h * h);
        const double fx = kRadius * r * std::cos(golden * k), fy = kRadius * r * std::sin(golden * k),
                     fz = kRadius * h;
        // The rounded point nearest the sphere among the neighbours of the nearest one.
        int best[3] = {0, 0, 0};
        double err = 1e9;
        for (int a = -1; a <= 1; ++a)
            for (int b = -1; b <= 1; ++b)
                for (int c = -1; c <= 1; ++c) {
                    const int x = static_cast<int>(std::lround(fx)) + a, y = static_cast<int>(std::lround(fy)) + b,
                              z = static_cast<int>(std::lround(fz)) + c;
                    const double e = std::abs(std::sqrt(double(x) * x + double(y) * y + double(z) * z) - kRadius) +
                                     1e-3 * (std::abs(a) + std::abs(b) + std::abs(c));
                    if (e < err) {
                        err = e;
                        best[0] = x, best[1] = y, best[2] = z;
                    }
                }
        p.x.push_back(best[0]);
        p.y.push_back(best[1]);
        p.z.push_back(best[2]);
    }
    return p;
}

}  // namespace models
