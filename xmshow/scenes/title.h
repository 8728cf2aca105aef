// The title picture of the 640x480 section: drawn unseen while the palette brightens, then faded
// in from white.
//
// The picture is 640x480 pixels of 4 bits in eight chunks of 19200 bytes: chunk k holds pixel k
// of every 8-pixel group, two groups a byte (group 2j in the low nibble of byte j, 2j + 1 in the
// high nibble). Each chunk is drawn as one pixel column of every group with the VGA's write
// mode 2 under a one-bit mask, the other seven pixels kept by the latches.
#pragma once
#include <array>
#include <cstdint>

#include "xmshow/show/palette.h"

namespace xmshow {

inline constexpr std::uint32_t kTitleChunkBytes = 19200;
inline constexpr int kTitleChunks = 8;

// The sixteen greys (6-bit DAC levels) the picture is drawn against, and the 768-byte palette
// that repeats them sixteen times (entry e carries grey e mod 16).
inline constexpr std::array<std::uint8_t, 16> kTitleGreys = {20, 41, 8, 4, 2, 30, 57, 16,
                                                             53, 12, 10, 47, 0,  22, 6, 59};
extern const std::array<std::uint8_t, kPaletteBytes> title_grey_palette;

// The drawing state: the VGA bit of the next chunk's pixel (7 for the leftmost), the ramp that
// brightens while the picture is drawn, and the fade that lowers the DAC from white.
extern int title_column;
extern std::array<std::uint8_t, kPaletteBytes> title_ramp_palette;  // all 0 at start
extern std::array<std::uint8_t, kPaletteBytes> title_fade_palette;  // all 63 at start

// Reads the eight chunks in order from "dane.dat" into picture slot 0's image and draws each,
// then fades from white. 0 = drawn; 1 = the archive cannot be opened ("Error", nothing drawn);
// 2 = a chunk came short ("Error" once; what is in the slot's buffer is drawn all the same).
int load_title_picture();
// Draws the chunk in slot 0's first 19200 bytes as column title_column of every group, raising
// the ramp after each of its eight sub-blocks of 2400 bytes, then moves one pixel right.
void write_title_column();
// Lowers title_fade_palette one step a pass toward title_grey_palette, two retraces a pass,
// until a pass changes nothing.
void fade_from_white();
// DAC entry j + 16 m := grey j, for j, m = 0..15, one entry at a time.
void spread_grey_palette();
// The graphics controller's write mode (mode register bits 0-1), its other bits kept.
void set_write_mode(int mode);

// The drawing state as at program start.
void reset_title();

}  // namespace xmshow
