// Standard input, output and error as the program finds them, and the program's own text on
// the standard output and error: the program's console text, its messages, the progress line.
//
// A descriptor among 0, 1 and 2 that is closed (`program >&-`) would go to the first file the
// program opens, and the program's text would then land in its WAV or its log: such a
// descriptor is opened on /dev/null before anything else is.
//
// The text goes to the standard output and error as to the outputs' streams (stream_wait.h): a
// reader that is slow or takes nothing holds the run back until a stop signal; once one has
// come, text that its reader does not take within the grace is dropped, and so is all text for
// that stream after it. A stream whose reader has gone (a closed pipe) takes no more text
// either; the run goes on.
#pragma once
#include <string>
#include <string_view>

namespace vpc::host {

// Opens each closed descriptor of 0, 1 and 2 on /dev/null. False when one stays closed (no
// /dev/null to open): the program must then open no file.
bool open_closed_standard_streams();

// Writes `text` to the standard output (`fd` 1) or standard error (2), as said above.
void write_standard(int fd, std::string_view text);

// The message "PROGRAM: MESSAGE" as one line on standard error: a control character in it (a
// line break in a file name) is a space, as in a field of the event log.
void say_line(const std::string& program, const std::string& message);

}  // namespace vpc::host
