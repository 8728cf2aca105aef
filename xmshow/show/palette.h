// The VGA DAC routines of the show and its fixed palettes: the five uniform flash palettes, the
// black palette and the save area that a flash restores from.
#pragma once
#include <cstdint>

namespace xmshow {

inline constexpr int kPaletteBytes = 768;  // 256 entries of red, green, blue, each 0-63

// The flash palettes: every byte holds the value 50, 54, 57, 60 or 63.
inline constexpr int kFlashLevels[5] = {50, 54, 57, 60, 63};
// The flash palette of request n = 1..5 (50, 54, 57, 60, 63 in turn).
const std::uint8_t* flash_palette(int request);
extern const std::uint8_t black_palette[kPaletteBytes];
// What save_palette last read from the DAC; zero at start.
extern std::uint8_t saved_palette[kPaletteBytes];

// Writes `byte_count` bytes of `palette` to the DAC from entry `first_entry` on.
void set_dac_range(const std::uint8_t* palette, int first_entry, int byte_count);
// Reads all 768 DAC bytes into saved_palette.
void save_palette();
// Writes saved_palette back to DAC entries 0-255.
void restore_palette();

// Zeroes saved_palette as at program start (for a second run in one process).
void reset_saved_palette();

}  // namespace xmshow
