// The program's entry point: start-up (DOS blocks, sound kit, music), the 36 sections of the
// show script, shutdown. It ignores the command line; its result is the exit status.
#pragma once

namespace xmshow {

int main();

// Puts the program's data back as at program start (show_state, block tables, picture slots,
// the saved palette), so that a second run in one process starts like the first.
void reset_program_data();

}  // namespace xmshow
