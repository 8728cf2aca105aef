// gen_fire2_dat OUTPUT: writes "fire2.dat", start pattern 0 of modshow's burning
// lattice gas: 160 x 100 cells of (state, heat), row-major, no header.
#include "assets/fire_patterns.h"
#include "assets/write_output.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_fire2_dat OUTPUT\n");
        return 2;
    }
    std::vector<uint8_t> out;
    for (int k = 0; k <= 0; ++k) {
        const std::vector<uint8_t> cells = fire_patterns::paint(k).with_heat();
        out.insert(out.end(), cells.begin(), cells.end());
    }
    return write_output("gen_fire2_dat", argv[1], out);
}
