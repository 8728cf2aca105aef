// DOS console output and exit for the show's early failure path, before any library output is
// set up: the string output service (INT 21h 09h, text ended by "$") and terminate (4Ch).
#pragma once
#include <string_view>

namespace xmshow {

// Prints the text through INT 21h 09h (a "$" is appended; the text must not contain one).
void dos_print(std::string_view text);
// Ends the program through INT 21h 4Ch with the status.
[[noreturn]] void dos_exit(int status);

}  // namespace xmshow
