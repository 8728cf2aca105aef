// gen_fir_dta OUTPUT: writes "fir.dta", start patterns 1..5, one after another, of modshow's burning
// lattice gas: 160 x 100 cells of (state, heat), row-major, no header.
#include "assets/fire_patterns.h"
#include "assets/write_output.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_fir_dta OUTPUT\n");
        return 2;
    }
    std::vector<uint8_t> out;
    for (int k = 1; k <= 5; ++k) {
        const std::vector<uint8_t> cells = fire_patterns::paint(k).with_heat();
        out.insert(out.end(), cells.begin(), cells.end());
    }
    return write_output("gen_fir_dta", argv[1], out);
}
