// "plurd.d1": the rotator's offset rows, 256 rows of 320 little-endian 16-bit values. Row k,
// value c is the texel offset (column + 320 x row of a 320 x 200 picture that repeats in both
// directions) reached by c steps of one pixel in the direction k / 256 of a turn from the
// picture's top-left corner; every value is below 64000.
#include <cmath>
#include <cstdio>
#include <vector>

#include "assets/write_output.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_plurd_d1 OUT\n");
        return 2;
    }
    constexpr double kPi = 3.14159265358979323846;
    std::vector<uint8_t> out;
    out.reserve(256 * 320 * 2);
    for (int k = 0; k < 256; ++k) {
        const double a = 2 * kPi * k / 256;
        for (int c = 0; c < 320; ++c) {
            const long x = ((std::lround(c * std::cos(a)) % 320) + 320) % 320;
            const long y = ((std::lround(c * std::sin(a)) % 200) + 200) % 200;
            const auto v = static_cast<uint16_t>(y * 320 + x);
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    return write_output("gen_plurd_d1", argv[1], out);
}
