// Standard input, output and error as the program finds them at its start. A descriptor among
// 0, 1 and 2 that is closed (`program >&-`) would go to the first file the program opens, and
// the program's text would then land in its WAV or its log: such a descriptor is opened on
// /dev/null before anything else is.
#pragma once

namespace vpc::host {

// Opens each closed descriptor of 0, 1 and 2 on /dev/null. False when one stays closed (no
// /dev/null to open): the program must then open no file.
bool open_closed_standard_streams();

}  // namespace vpc::host
