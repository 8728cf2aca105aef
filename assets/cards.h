// Picture records for modshow's still pictures: a 768-byte palette followed by 320 x 200
// pixels, and the pieces the cards are drawn with: a 5 x 7 capital-letter font drawn large with
// a shadow, and a gradient backdrop.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assets/art.h"

namespace cards {

constexpr int kW = 320, kH = 200;
constexpr size_t kRecordBytes = 768 + kW * kH;

// The letters, digits and a few signs, 5 columns by 7 rows, '#' set.
inline const char* glyph(char c) {
    switch (c) {
        case 'A': return " ### #   ##   #######   ##   ##   #";
        case 'B': return "#### #   ##   ##### #   ##   ##### ";
        case 'C': return " ### #   ##    #    #    #   # ### ";
        case 'D': return "#### #   ##   ##   ##   ##   ##### ";
        case 'E': return "######    #    #### #    #    #####";
        case 'F': return "######    #    #### #    #    #    ";
        case 'G': return " ### #   ##    # ####   ##   # ####";
        case 'H': return "#   ##   ##   #######   ##   ##   #";
        case 'I': return " ###   #    #    #    #    #   ### ";
        case 'J': return "  ###   #    #    #    # #  #  ##  ";
        case 'K': return "#   ##  # # #  ##   # #  #  # #   #";
        case 'L': return "#    #    #    #    #    #    #####";
        case 'M': return "#   ### ### # ## # ##   ##   ##   #";
        case 'N': return "#   ##   ###  ## # ##  ###   ##   #";
        case 'O': return " ### #   ##   ##   ##   ##   # ### ";
        case 'P': return "#### #   ##   ##### #    #    #    ";
        case 'Q': return " ### #   ##   ##   ## # ##  #  ## #";
        case 'R': return "#### #   ##   ##### # #  #  # #   #";
        case 'S': return " #####    #     ###     #    ##### ";
        case 'T': return "#####  #    #    #    #    #    #  ";
        case 'U': return "#   ##   ##   ##   ##   ##   # ### ";
        case 'V': return "#   ##   ##   ##   ##   # # #   #  ";
        case 'W': return "#   ##   ##   ## # ## # ### ###   #";
        case 'X': return "#   ##   # # #   #   # # #   ##   #";
        case 'Y': return "#   ##   # # #   #    #    #    #  ";
        case 'Z': return "#####    #   #   #   #   #    #####";
        case '-': return "                ###                ";
        case '.': return "                          ##   ##  ";
        case '!': return "  #    #    #    #    #         #  ";
        default: return "                                   ";
    }
}

struct Picture {
    art::Palette palette;
    art::Image image{kW, kH};
    std::vector<uint8_t> record() const {
        std::vector<uint8_t> r(kRecordBytes);
        std::memcpy(r.data(), palette.bytes.data(), 768);
        std::memcpy(r.data() + 768, image.px.data(), image.px.size());
        return r;
    }
};

inline int text_width(const std::string& s, int scale) { return static_cast<int>(s.size()) * 6 * scale - scale; }

// Draws `s` centred on column 160 with its top at `top`, each font pixel a `scale` square:
// colour `shadow` two scale-steps down and right, then the letters shaded from `first` to
// `first + count - 1` from top to bottom.
inline void text(Picture& p, const std::string& s, int top, int scale, int first, int count, int shadow) {
    const int left = 160 - text_width(s, scale) / 2;
    for (int pass = 0; pass < 2; ++pass) {
        const int off = pass == 0 ? (scale + 1) / 2 + 1 : 0;
        for (size_t n = 0; n < s.size(); ++n) {
            const char* g = glyph(s[n]);
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx) {
                    if (g[gy * 5 + gx] != '#') continue;
                    for (int y = 0; y < scale; ++y)
                        for (int x = 0; x < scale; ++x) {
                            const int px = left + static_cast<int>(n) * 6 * scale + gx * scale + x + off;
                            const int py = top + gy * scale + y + off;
                            if (px < 0 || px >= kW || py < 0 || py >= kH) continue;
                            const double v = static_cast<double>(gy * scale + y) / (7 * scale - 1);
                            p.image.at(px, py) = pass == 0 ? static_cast<uint8_t>(shadow)
                                                           : art::shade(1 - v, first, count, px, py);
                        }
                }
        }
    }
}

}  // namespace cards
