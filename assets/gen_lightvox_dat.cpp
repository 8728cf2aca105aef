// gen_lightvox_dat OUTPUT: writes "LIGHTVOX.DAT", the 256 x 256 light table of modshow's voxel
// landscape (65536 bytes, no header).
//
// The renderer looks a sample of height h up at row (near - h + 128) mod 256 and column
// (left - h + 128) mod 256, where near is the sample one depth step nearer and left the one
// beside it. So 128 - row is how much the ground rises away from the eye and 128 - column how
// much it rises to the right. Light falls from behind the eye and from the left: ground that
// rises away or to the right faces it and is bright, ground that falls away is dark. The
// colours run smoothly over 1..255 (0 is the sky the frame shows where nothing was drawn),
// with flat ground at the middle of the range.
#include "assets/write_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_lightvox_dat OUTPUT\n");
        return 2;
    }
    std::vector<uint8_t> out(65536);
    for (int row = 0; row < 256; ++row) {
        for (int col = 0; col < 256; ++col) {
            const double away = 128 - row;   // rise away from the eye
            const double right = 128 - col;  // rise to the right
            const double lit = std::tanh((1.2 * away + 0.8 * right) / 48.0);
            const int v = static_cast<int>(std::lround(128 + 126 * lit));
            out[static_cast<size_t>(row * 256 + col)] = static_cast<uint8_t>(std::clamp(v, 1, 255));
        }
    }
    return write_output("gen_lightvox_dat", argv[1], out);
}
