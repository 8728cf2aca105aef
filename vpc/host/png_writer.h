// Writes one scanned-out frame as an 8-bit RGB PNG file. The picture is encoded in memory and
// goes to a new file of its own under a temporary name (".NAME.part"), which then takes the
// frame's name: whatever stood under that name before (an earlier frame, a link, a hard link,
// a fifo) is replaced, never written through, and a file that cannot be written whole is
// removed, so that no other file is touched and no partial frame is left.
#pragma once
#include <string>

#include "vpc/devices/vga/vga.h"

namespace vpc::host {

// The frame as the file `name` of the directory `dir_fd`; `path` is how messages name it.
// Returns "" on success, else what went wrong in one line.
std::string write_png(int dir_fd, const std::string& name, const std::string& path, const Frame& frame);
// The same for a path of the caller's.
std::string write_png(const std::string& path, const Frame& frame);

}  // namespace vpc::host
