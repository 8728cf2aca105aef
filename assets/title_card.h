// The look shared by the title and greets cards: a dark gradient sky (colours 0..63) with a
// glowing horizon band, a shaded metal disc behind the text (128..191), gold letters
// (64..127) with a black shadow (192).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "assets/cards.h"

namespace cards {

constexpr int kSky = 0, kGold = 64, kMetal = 128, kShadow = 192;

struct Line {
    std::string text;
    int top, scale;
};

inline Picture title_card(double disc_x, double disc_y, double disc_r, const std::vector<Line>& lines) {
    Picture p;
    p.palette.ramp(kSky, 64, {{0, 0, 6}, {6, 2, 18}, {22, 6, 26}, {48, 20, 20}});
    p.palette.ramp(kGold, 64, {{63, 63, 40}, {63, 48, 10}, {44, 24, 2}});
    p.palette.ramp(kMetal, 64, {{4, 6, 10}, {20, 26, 34}, {46, 52, 58}, {63, 63, 63}});
    p.palette.set(kShadow, {0, 0, 0});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Sky: dark at the top, warm toward a horizon at row 150, dark ground below it.
            const double sky = y < 150 ? std::pow(y / 150.0, 1.6) : 0.35 * (1 - (y - 150) / 50.0);
            uint8_t c = art::shade(sky, kSky, 64, x, y);
            const double dx = (x - disc_x) / disc_r, dy = (y - disc_y) / disc_r, d2 = dx * dx + dy * dy;
            if (d2 < 1) {
                const double nz = std::sqrt(1 - d2);
                const double light = std::max(0.0, -0.45 * dx - 0.55 * dy + 0.7 * nz);
                c = art::shade(0.1 + 0.7 * light + 0.25 * std::pow(light, 20), kMetal, 64, x, y);
            }
            p.image.at(x, y) = c;
        }
    for (const Line& l : lines) text(p, l.text, l.top, l.scale, kGold, 64, kShadow);
    return p;
}

}  // namespace cards
