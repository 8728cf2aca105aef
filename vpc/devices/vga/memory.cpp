// Video memory: four planes of 64 KB behind the A0000h-BFFFFh window.
//
// An access at window offset `off` is first mapped by the graphics controller's memory map
// select (128 KB at A0000h, 64 KB at A0000h, 32 KB at B0000h or B8000h), then routed:
//  - chain-4 (sequencer 04h bit 3): the low two address bits pick the plane, the byte lies at
//    plane address off & ~3 (so the CRTC's double-word addressing fetches four pixels at once);
//  - odd/even (04h bit 2 clear): the low address bit picks plane 0/2 or 1/3;
//  - otherwise the map mask picks the planes written and the read map the plane read.
// A read loads all four latches. A write goes through the write mode (0: rotated data or
// set/reset, 1: the latches, 2: the colour's bits spread over the planes, 3: rotated data
// ANDed into the bit mask with set/reset as colour), the logical function with the latches,
// and the bit mask (bits outside it come from the latches).
#include <algorithm>
#include <bit>
#include <cstring>

#include "vpc/devices/vga/font.h"
#include "vpc/devices/vga/vga.h"

namespace vpc {

namespace {

// Each of the four low bits of a nibble spread to a whole byte of its plane.
constexpr std::uint32_t spread(std::uint8_t nibble) {
  return (nibble & 1 ? 0x000000FFu : 0) | (nibble & 2 ? 0x0000FF00u : 0) |
         (nibble & 4 ? 0x00FF0000u : 0) | (nibble & 8 ? 0xFF000000u : 0);
}

constexpr std::uint8_t rotate_right(std::uint8_t v, int n) {
  return n == 0 ? v : static_cast<std::uint8_t>((v >> n) | (v << (8 - n)));
}

// The window the graphics controller's memory map select (register 06h) opens: its first
// offset from A0000h and its size.
void memory_map(std::uint8_t gc6, std::uint32_t& base, std::uint32_t& size) {
  base = 0, size = Vga::kWindowBytes;
  switch ((gc6 >> 2) & 3) {
    case 1: size = 0x10000; break;
    case 2: base = 0x10000, size = 0x8000; break;
    case 3: base = 0x18000, size = 0x8000; break;
    default: break;
  }
}

}  // namespace

bool Vga::route(std::uint32_t off, Route& r) const {
  std::uint32_t base, size;
  memory_map(gc_[6], base, size);
  if (off < base || off - base >= size) return false;
  const std::uint32_t a = off - base;
  const std::uint8_t mask = seq_[2] & 0x0F;
  if (seq_[4] & 0x08) {
    r.addr = a & 0xFFFC;
    r.planes = mask & (1u << (a & 3));
    r.read_plane = static_cast<int>(a & 3);
  } else if (!(seq_[4] & 0x04)) {
    const std::uint32_t odd = a & 1;
    r.addr = a & 0xFFFE;
    r.planes = mask & (odd ? 0x0A : 0x05);
    r.read_plane = static_cast<int>((gc_[4] & 2) | odd);
  } else {
    r.addr = a & 0xFFFF;
    r.planes = mask;
    r.read_plane = gc_[4] & 3;
  }
  return true;
}

void Vga::write_planes(const Route& r, std::uint8_t v) {
  if (r.planes == 0) return;
  touch_memory(r.addr);
  std::uint32_t data;
  if (plain_writes_) {
    data = v * 0x01010101u;
  } else {
    const std::uint32_t rotated = rotate_right(v, gc_[3] & 7) * 0x01010101u;
    const std::uint32_t set_reset = spread(gc_[0]);
    std::uint32_t bit_mask = gc_[8] * 0x01010101u;
    const int mode = gc_[5] & 3;
    if (mode == 1) {
      data = latch_;
    } else {
      if (mode == 0) {
        const std::uint32_t enable = spread(gc_[1]);
        data = (rotated & ~enable) | (set_reset & enable);
      } else if (mode == 2) {
        data = spread(v);
      } else {
        bit_mask &= rotated;
        data = set_reset;
      }
      switch ((gc_[3] >> 3) & 3) {
        case 1: data &= latch_; break;
        case 2: data |= latch_; break;
        case 3: data ^= latch_; break;
        default: break;
      }
      data = (data & bit_mask) | (latch_ & ~bit_mask);
    }
  }
  std::uint8_t* cell = &vram_[r.addr * 4];
  for (int p = 0; p < 4; ++p)
    if (r.planes & (1u << p)) cell[p] = static_cast<std::uint8_t>(data >> (8 * p));
}

void Vga::write(std::uint32_t off, std::uint8_t v) {
  Route r;
  if (route(off, r)) write_planes(r, v);
}

std::uint8_t Vga::read(std::uint32_t off) {
  Route r;
  if (!route(off, r)) return 0xFF;
  const std::uint8_t* cell = &vram_[r.addr * 4];
  latch_ = static_cast<std::uint32_t>(cell[0]) | static_cast<std::uint32_t>(cell[1]) << 8 |
           static_cast<std::uint32_t>(cell[2]) << 16 | static_cast<std::uint32_t>(cell[3]) << 24;
  if (!(gc_[5] & 0x08)) return cell[r.read_plane];
  // Read mode 1: a bit is set where every plane that takes part matches the compare colour.
  std::uint8_t result = 0xFF;
  for (int p = 0; p < 4; ++p) {
    if (!(gc_[7] & (1u << p))) continue;
    const std::uint8_t colour = (gc_[2] >> p) & 1 ? 0xFF : 0x00;
    result &= static_cast<std::uint8_t>(~(cell[p] ^ colour));
  }
  return result;
}

// Plain writes (write mode 0, no rotate, logical function or set/reset, bit mask FFh) store
// each byte as is in the planes its route selects, so a run of them fills whole plane cells
// (the four planes of one plane address) without routing each byte: chain-4 fills every fourth
// address from four consecutive bytes, odd/even every second address from two (planes 0 and 2
// from the even byte, 1 and 3 from the odd), and the unchained modes every address from one
// byte; the map mask says which planes change. Bytes before the first whole cell and after the
// last take the general path.
namespace {

// `count` cells from `cells`, kPerCell plane addresses apart, for the planes of `mask`: plane p
// of cell k takes byte (k * kPerCell + p % kPerCell) * kStep of `from` (kStep 0: a fill).
template <std::uint32_t kPerCell, std::uint32_t kStep>
void store_cells(std::uint8_t* cells, const std::uint8_t* from, std::uint32_t count, std::uint8_t mask) {
  constexpr std::size_t kCellStride = 4 * kPerCell, kFromStride = kPerCell * kStep;
  if (kPerCell == 4 && kStep == 1 && mask == 0x0F) {
    // Every plane: four bytes in a row make a cell as they are.
    for (std::uint32_t k = 0; k < count; ++k) std::memcpy(cells + k * kCellStride, from + k * kFromStride, 4);
    return;
  }
  if (kPerCell == 1 && kStep == 1) {
    // A byte a cell, to the planes of the mask: each cell word takes it in the mask's bytes,
    // a loop the compiler turns into vector code.
    const std::uint8_t put_bytes[4] = {static_cast<std::uint8_t>(mask & 1 ? 0xFF : 0),
                                       static_cast<std::uint8_t>(mask & 2 ? 0xFF : 0),
                                       static_cast<std::uint8_t>(mask & 4 ? 0xFF : 0),
                                       static_cast<std::uint8_t>(mask & 8 ? 0xFF : 0)};
    std::uint32_t put;
    std::memcpy(&put, put_bytes, 4);
    if (std::has_single_bit(mask)) {
      // One plane: the byte shifted into its place, cheaper in vector code than spreading it.
      const int shift = 8 * std::countr_zero(mask);
      for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t cell;
        std::memcpy(&cell, cells + std::size_t{k} * 4, 4);
        cell = (cell & ~put) | static_cast<std::uint32_t>(from[k]) << shift;
        std::memcpy(cells + std::size_t{k} * 4, &cell, 4);
      }
      return;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
      std::uint32_t cell;
      std::memcpy(&cell, cells + std::size_t{k} * 4, 4);
      cell = (cell & ~put) | (from[k] * 0x01010101u & put);
      std::memcpy(cells + std::size_t{k} * 4, &cell, 4);
    }
    return;
  }
  for (std::uint32_t p = 0; p < 4; ++p) {
    if (!(mask & (1u << p))) continue;
    std::uint8_t* dst = cells + p;
    const std::uint8_t* in = from + (p % kPerCell) * kStep;
    for (std::uint32_t k = 0; k < count; ++k) dst[k * kCellStride] = in[k * kFromStride];
  }
}

}  // namespace

void Vga::write_plain(std::uint32_t off, const std::uint8_t* src, std::uint32_t step, std::uint32_t n) {
  std::uint32_t base, size;
  memory_map(gc_[6], base, size);
  // Window offsets [first, last) of the n bytes that the window maps; the rest are not stored.
  const std::uint64_t window_end = std::uint64_t{base} + size;
  const std::uint64_t first64 = std::max<std::uint64_t>(off, base);
  const std::uint64_t last64 = std::min<std::uint64_t>(std::uint64_t{off} + n, window_end);
  if (first64 >= last64) return;
  const auto first = static_cast<std::uint32_t>(first64), last = static_cast<std::uint32_t>(last64);
  const std::uint32_t per_cell = (seq_[4] & 0x08) ? 4 : !(seq_[4] & 0x04) ? 2 : 1;
  const std::uint8_t mask = seq_[2] & 0x0F;
  if (mask == 0) return;
  // The plane addresses from the first byte's to the last one's.
  const std::uint32_t first_addr = (first - base) & 0xFFFF & ~(per_cell - 1);
  touch_memory(first_addr, (((last - 1 - base) & ~(per_cell - 1)) - ((first - base) & ~(per_cell - 1))) + 1);
  // base is a multiple of four, so cells start where the window offset is a multiple of per_cell.
  std::uint32_t a = first;
  for (; a < last && a % per_cell != 0; ++a) write(a, src[std::size_t{a - off} * step]);
  const std::uint32_t whole_end = last - (last - a) % per_cell;
  while (a < whole_end) {
    // Up to the end of the plane: window offsets wrap there in a 128 KB window.
    const std::uint32_t addr = (a - base) & 0xFFFF;
    const std::uint32_t count = std::min(whole_end - a, 0x10000 - addr) / per_cell;
    std::uint8_t* cells = &vram_[std::size_t{addr} * 4];
    const std::uint8_t* from = src + std::size_t{a - off} * step;
    switch (per_cell * 2 + step) {
      case 8: store_cells<4, 0>(cells, from, count, mask); break;
      case 9: store_cells<4, 1>(cells, from, count, mask); break;
      case 4: store_cells<2, 0>(cells, from, count, mask); break;
      case 5: store_cells<2, 1>(cells, from, count, mask); break;
      case 2: store_cells<1, 0>(cells, from, count, mask); break;
      default: store_cells<1, 1>(cells, from, count, mask); break;
    }
    a += count * per_cell;
  }
  for (; a < last; ++a) write(a, src[std::size_t{a - off} * step]);
}

void Vga::write_block(std::uint32_t off, const std::uint8_t* src, std::uint32_t n) {
  if (plain_writes_) return write_plain(off, src, 1, n);
  for (std::uint32_t i = 0; i < n; ++i) write(off + i, src[i]);
}

void Vga::read_block(std::uint8_t* dst, std::uint32_t off, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) dst[i] = read(off + i);
}

void Vga::fill(std::uint32_t off, std::uint8_t v, std::uint32_t n) {
  if (plain_writes_) return write_plain(off, &v, 0, n);
  for (std::uint32_t i = 0; i < n; ++i) write(off + i, v);
}

void Vga::clear_memory() {
  touch();
  std::memset(vram_.data(), 0, vram_.size());
  latch_ = 0;
}

void Vga::clear_text() {
  touch();
  for (std::uint32_t a = 0; a < kPlaneBytes; ++a) {
    vram_[a * 4] = 0x20;
    vram_[a * 4 + 1] = 0x07;
  }
}

void Vga::load_font() {
  touch();
  // Character map 0: 32 bytes a character in plane 2, the glyph in the first 16.
  for (std::uint32_t c = 0; c < 256; ++c)
    for (std::uint32_t row = 0; row < 32; ++row)
      vram_[(c * 32 + row) * 4 + 2] = row < 16 ? kCp437Font8x16[c * 16 + row] : 0;
}

}  // namespace vpc
