// The top level of modshow: the program entry `start`, the part table and the main loop that
// runs the part the sync script selects, and the one exit path back to DOS.
#pragma once
#include <array>
#include <cstdint>

namespace modshow {

using handler = void (*)();
struct partentry {
  handler init;
  handler main;
};
constexpr int kParts = 272;
extern const std::array<partentry, kParts> parttab;

extern std::uint16_t dataseg;
extern std::uint16_t vgaseg;
extern std::uint16_t pspseg;  // the selector of the program segment prefix

void ret();
[[noreturn]] void endpart();
[[noreturn]] void start();
[[noreturn]] void mainloop();
[[noreturn]] void exitpath();

// The program's entry for the shell: runs `start` (which ends the program).
int entry();

// The music's start and stop, provided by the player.
void startplay();
void stopplay();

}  // namespace modshow
