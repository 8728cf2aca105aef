// The VGA window as program code reaches it: byte, word and double-word accesses and bulk
// copies and fills at offsets from A0000h, on the current machine. Each goes through the VGA's
// sequencer, graphics controller and latches, byte by byte in ascending address order, and
// costs Costs::vga_byte per byte. A block write or fill takes its time as it goes, so that the
// beam and the writes interleave as on a real machine: it lands kVgaPieceBytes at a time, each
// piece when its charge begins, and the interrupts that fall due meanwhile come between
// pieces. An access beyond BFFFFh is a fault.
#pragma once
#include <cstdint>

namespace vpc {

inline constexpr std::uint32_t kVgaPieceBytes = 1024;

std::uint8_t vga_read8(std::uint32_t off);
std::uint16_t vga_read16(std::uint32_t off);
std::uint32_t vga_read32(std::uint32_t off);
void vga_write8(std::uint32_t off, std::uint8_t v);
void vga_write16(std::uint32_t off, std::uint16_t v);
void vga_write32(std::uint32_t off, std::uint32_t v);
void vga_write_block(std::uint32_t off, const void* src, std::uint32_t n);
void vga_read_block(void* dst, std::uint32_t off, std::uint32_t n);
void vga_fill(std::uint32_t off, std::uint8_t v, std::uint32_t n);

}  // namespace vpc
