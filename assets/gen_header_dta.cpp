// "header.dta": the three title cards of the opening, three picture records in a row.
#include <cstdio>

#include "assets/title_card.h"
#include "assets/write_output.h"

// Exits with status 2 on a wrong argument count, before any card is built, so nothing is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_header_dta OUT\n");
        return 2;
    }
    const cards::Picture p[3] = {
        cards::title_card(160, 92, 70, {{"COPLURD", 72, 6}, {"A SHOW IN SIXTEEN PARTS", 170, 2}}),
        cards::title_card(70, 100, 56, {{"LIQUID", 40, 5}, {"METAL", 90, 5}, {"AND LIGHT", 140, 3}}),
        cards::title_card(250, 96, 56, {{"WATCH", 30, 5}, {"AND", 82, 4}, {"LISTEN", 126, 5}}),
    };
    std::vector<uint8_t> out;
    // The records go out back to back in array order, with no count or separator between them, so
    // the file's size is the sum of the three record sizes.
    for (const cards::Picture& c : p) {
        const std::vector<uint8_t> r = c.record();
        out.insert(out.end(), r.begin(), r.end());
    }
    return write_output("gen_header_dta", argv[1], out);
}
