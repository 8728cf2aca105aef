// The show's DOS blocks: six 64 KB buffers in conventional memory, each reached through its own
// selector (offsets 0-65535). Entries 0-5 of block_selectors name blocks 0-5; 6 and 7 stay 0.
#pragma once
#include <cstdint>
#include <span>

namespace xmshow {

inline constexpr int kBlockSelectorCount = 8;
inline constexpr int kDosBlocks = 6;
inline constexpr std::uint32_t kBlockBytes = 65536;
inline constexpr std::uint32_t kPictureBytes = 64000;  // a 320x200 picture at the block's start

extern std::uint16_t block_selectors[kBlockSelectorCount];
// The real-mode segment of each block, recorded beside its selector and never read.
extern std::uint16_t block_segments[kBlockSelectorCount];

// The exit status after "Out of memory min 590288b": not 0, so the failure shows.
inline constexpr int kOutOfMemoryStatus = 1;

// Allocates blocks 0-5 through DPMI 0100h and fills the tables. When an allocation fails it
// prints "Out of memory min 590288b" through DOS and ends the program with kOutOfMemoryStatus;
// the blocks allocated so far are left to DOS.
void alloc_dos_blocks();

// Copies the source (65536 bytes, or a 64000-byte map) to offset 0 of the block.
void copy_to_block(std::span<const std::uint8_t> source, std::uint16_t selector);
// Copies bytes 0-63999 of the block to the 320x200 screen at A0000h.
void show_block(std::uint16_t selector);
// Sets bytes 0-63999 of the block to 0.
void clear_block(std::uint16_t selector);

// Empties both tables as at program start (for a second run in one process).
void reset_block_tables();

}  // namespace xmshow
