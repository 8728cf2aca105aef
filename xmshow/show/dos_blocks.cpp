/*
 * Allocates conventional-memory blocks through DPMI interrupt 31h function 0100h, which returns a
 * segment and a selector for each block. It keeps both in tables, copies images into blocks, sends
 * a block's picture to the VGA, and clears blocks. alloc_dos_blocks must fill the selector table
 * before the other routines are given selectors.
 */
#include "xmshow/show/dos_blocks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "vpc/pc.h"
#include "xmshow/show/dos_print.h"

namespace xmshow {

std::uint16_t block_selectors[kBlockSelectorCount] = {};
std::uint16_t block_segments[kBlockSelectorCount] = {};

void alloc_dos_blocks() {
  for (int k = 0; k < kDosBlocks; ++k) {
    vpc::Regs r;
    r.set_ax(0x0100);
    // The size is given in 16-byte paragraphs.
    r.set_bx(static_cast<std::uint16_t>(kBlockBytes / 16));
    vpc::int86(0x31, r);
    // The carry flag reports a failed allocation. The run then prints the message and exits
    // without releasing blocks already obtained.
    if (r.carry) {
      dos_print("Out of memory min 590288b\n\r");
      dos_exit(kOutOfMemoryStatus);
    }
    block_segments[k] = r.ax();
    block_selectors[k] = r.dx();
  }
}

void copy_to_block(std::span<const std::uint8_t> source, std::uint16_t selector) {
  // Copies at most one block's worth. A shorter source copies fewer bytes and leaves the rest of
  // the block unchanged.
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(source.size(), kBlockBytes));
  const auto dst = vpc::mem(selector, 0, n);
  std::memcpy(dst.data(), source.data(), n);
  vpc::work(vpc::Work::memory_byte, n);
}

void show_block(std::uint16_t selector) {
  // Only the first kPictureBytes go to VGA offset 0, and then the frame is counted as presented.
  const auto src = vpc::mem(selector, 0, kPictureBytes);
  vpc::vga_write_block(0, src.data(), kPictureBytes);
  vpc::frame_presented();
}

void clear_block(std::uint16_t selector) {
  const auto dst = vpc::mem(selector, 0, kPictureBytes);
  // Clears only the picture-sized part of the block.
  std::memset(dst.data(), 0, dst.size());
  vpc::work(vpc::Work::memory_byte, dst.size());
}

// Only zeroes the tables; the blocks themselves are not released by this call.
void reset_block_tables() {
  std::fill(std::begin(block_selectors), std::end(block_selectors), 0);
  std::fill(std::begin(block_segments), std::end(block_segments), 0);
}

}  // namespace xmshow
