// State that the effect parts share: the 256 KB work buffer with its handles, the light table
// from "LIGHTTAB.DAT", the signed multiply table, the palette crossfader and the drop routines
// that draw into the work buffer. All of it lives in the machine's memory (blocks from
// `getmem`) or in module variables that `reset_effect_state` puts back to their start values.
#pragma once
#include <cstdint>
#include <span>

namespace modshow {

// ---- work buffer ----
constexpr std::uint32_t kScrbuffBytes = 262144;
constexpr std::uint32_t kScrbuffBelow = 65536;  // bytes of the block below `scrbuffptrp`
extern std::uint32_t scrbuff;      // linear address of the block, 0 until `initmercury` makes it
extern std::uint32_t scrbuffptrp;  // normally scrbuff + 65536; the lattice-gas parts move it
extern std::uint32_t scrbuffsegp;  // selector with base = the normal `scrbuffptrp`

// ---- light table ----
constexpr std::uint32_t kLighttabBytes = 65536;
extern std::uint32_t merclighttabptr;  // linear address, 0 until allocated
// Allocates the light table's block unless an earlier init already did.
void alloc_merclighttab();
// Reads "LIGHTTAB.DAT" into the light table (allocating it first when needed).
void loadlighttab();
// The light table's 256 x 256 colours (row = vertical slope byte, column = horizontal).
std::span<std::uint8_t> merclighttab();

// ---- multiply table: entry b * 256 + a = low byte of (signed a * signed b) >> 7 ----
constexpr std::uint32_t kMultableBytes = 65536;
extern std::uint32_t multableptr;
extern std::uint32_t multableseg;
void makemul();
std::span<const std::uint8_t> multable();
// T(x, y) of the table as a signed byte, for code that reads single entries.
inline std::int8_t mul8(std::span<const std::uint8_t> t, std::uint8_t x, std::uint8_t y) {
  return static_cast<std::int8_t>(t[static_cast<std::uint32_t>(x) << 8 | y]);
}

// ---- palette crossfader (parts 1, 2, 4, 5, 6, 7, 10, 14, 15) ----
constexpr int kPalettes = 24;
constexpr int kPaletteBytes = 768;
extern std::int32_t pallnum;  // the source the running fade started from, -1 at start
extern std::int32_t pallpos;  // 0 shows the source, 127 the target
// The stored palette that palette number n (0..23) names.
std::span<const std::uint8_t, kPaletteBytes> palltab(int n);
// Starts the fader for a part: position 0, `temptime` 0, one fade step.
void setpall();
// The per-frame fade step (in the vertical retrace); writes nothing when the source is
// unchanged and the speed is 0.
void resetpall();

// ---- drop field: 320 x 200 16-bit heights at `scrbuffptrp`, two margin rows after it ----
constexpr std::int32_t kFieldPitch = 640;                  // bytes per field row
constexpr std::uint32_t kFieldBytes = 129280;              // 202 rows
constexpr std::uint16_t kDropThreshold = 1241;             // lower heights show the background
constexpr std::uint8_t kDropBackground = 255;
constexpr std::uint32_t kDropSize = 128;
constexpr std::uint32_t kDropBytes = kDropSize * kDropSize * 2;
extern std::uint32_t drop1ptr;  // the drop profile from "DROP1.DAT"
void loaddrop();
// Adds an n x n profile of 16-bit heights (n even) at byte offset o from `scrbuffptrp`.
void putdrop(std::uint32_t profile, std::int32_t o, std::uint32_t n);
// Shades the field into a mode-13h picture on the screen and clears the field.
void showdrops();
// Zeroes the first `bytes` bytes of the drop field.
void clear_drop_field(std::uint32_t bytes);

// ---- part entry and exit of the mercury parts ----
// Keeps the BIOS video mode and display page for `restore_video_state`.
void save_video_state();
void restore_video_state();
// BIOS video service, function 00h.
void set_video_mode(std::uint8_t mode);
// Writes 768 palette bytes to the DAC from index 0.
void write_dac(std::span<const std::uint8_t> palette);

// Every effect module's state back to its value at program start (called with the kernel's
// reset, so that a second run of the program in one process starts clean).
void reset_effect_state();

}  // namespace modshow
