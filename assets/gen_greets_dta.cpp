// "greets.dta": the greetings card, one picture record; the greetings go to kinds of people,
// not to anyone by name.
#include <cstdio>

#include "assets/title_card.h"
#include "assets/write_output.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_greets_dta OUT\n");
        return 2;
    }
    const cards::Picture p = cards::title_card(
        160, 100, 90,
        {{"GREETINGS", 12, 4},
         {"TO EVERY TRACKER MUSICIAN", 62, 2},
         {"TO ALL DEMO CODERS", 84, 2},
         {"TO THE PIXEL ARTISTS", 106, 2},
         {"TO THE EMULATOR BUILDERS", 128, 2},
         {"AND TO YOU", 162, 3}});
    return write_output("gen_greets_dta", argv[1], p.record());
}
