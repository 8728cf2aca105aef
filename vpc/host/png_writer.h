// Writes one scanned-out frame as an 8-bit RGB PNG file.
#pragma once
#include <string>

#include "vpc/devices/vga/vga.h"

namespace vpc::host {

// Returns "" on success, else what went wrong.
std::string write_png(const std::string& path, const Frame& frame);

}  // namespace vpc::host
