// Writes one scanned-out frame as an 8-bit RGB PNG file. The picture is encoded in memory and
// goes to the file in one write; a file that cannot be written whole is removed.
#pragma once
#include <string>

#include "vpc/devices/vga/vga.h"
#include "vpc/host/output_file.h"

namespace vpc::host {

// Returns "" on success, else what went wrong in one line. With a `wait` given up (a fifo's
// reader awaited) it returns "" and writes nothing.
std::string write_png(const std::string& path, const Frame& frame, const ReaderWait& wait = {});

}  // namespace vpc::host
