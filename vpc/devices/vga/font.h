// The 8x16 code page 437 font of text mode: 256 characters of 16 rows, bit 7 the leftmost dot.
// The table is generated at build time from the system's Linux console fonts (psf_table).
#pragma once
#include <array>
#include <cstdint>

namespace vpc {

extern const std::array<std::uint8_t, 4096> kCp437Font8x16;

}  // namespace vpc
