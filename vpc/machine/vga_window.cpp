#include "vpc/machine/vga_window.h"

#include <algorithm>
#include <cstdio>

#include "vpc/machine/machine.h"

namespace vpc {

namespace {

[[noreturn, gnu::cold, gnu::noinline]] void outside_window(std::uint32_t off, std::uint32_t n) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "VGA window access of %u bytes at A0000h+%Xh leaves A0000h-BFFFFh", n, off);
  fault(buf);
}

// The machine, after checking that [off, off + n) lies inside the window.
Machine& checked(std::uint32_t off, std::uint32_t n) {
  Machine& m = Machine::current();
  if (off >= Vga::kWindowBytes || n > Vga::kWindowBytes - off) [[unlikely]]
    outside_window(off, n);
  return m;
}

// A byte, word or double word: the count is fixed, so each size gets its own straight code.
template <int N>
std::uint32_t read_n(std::uint32_t off) {
  Machine& m = checked(off, N);
  std::uint32_t v = 0;
  for (int i = 0; i < N; ++i) v |= static_cast<std::uint32_t>(m.vga.read(off + i)) << (8 * i);
  m.spend(N * m.costs.vga_byte);
  return v;
}

template <int N>
void write_n(std::uint32_t off, std::uint32_t v) {
  Machine& m = checked(off, N);
  for (int i = 0; i < N; ++i) m.vga.write(off + i, static_cast<std::uint8_t>(v >> (8 * i)));
  m.spend(N * m.costs.vga_byte);
}

}  // namespace

std::uint8_t vga_read8(std::uint32_t off) { return static_cast<std::uint8_t>(read_n<1>(off)); }
std::uint16_t vga_read16(std::uint32_t off) { return static_cast<std::uint16_t>(read_n<2>(off)); }
std::uint32_t vga_read32(std::uint32_t off) { return read_n<4>(off); }
void vga_write8(std::uint32_t off, std::uint8_t v) { write_n<1>(off, v); }
void vga_write16(std::uint32_t off, std::uint16_t v) { write_n<2>(off, v); }
void vga_write32(std::uint32_t off, std::uint32_t v) { write_n<4>(off, v); }

// A block of n bytes from offset off, kVgaPieceBytes at a time: each piece lands when its
// charge begins, and the charges add up to the whole block's. Each piece runs to its place on
// the block's own time line, so an interrupt handler that runs meanwhile overlaps the block's
// time as it does a single charge's, and the block ends when one charge would have.
template <class Put>
void in_pieces(Machine& m, std::uint32_t off, std::uint32_t n, Put put) {
  const ns_t start = m.now();
  std::uint32_t done = 0;
  do {
    const std::uint32_t k = std::min(n - done, kVgaPieceBytes);
    put(off + done, done, k);
    done += k;
    m.spend(start + static_cast<ns_t>(done) * m.costs.vga_byte - m.now());
  } while (done < n);
}

void vga_write_block(std::uint32_t off, const void* src, std::uint32_t n) {
  Machine& m = checked(off, n);
  const auto* bytes = static_cast<const std::uint8_t*>(src);
  in_pieces(m, off, n, [&](std::uint32_t at, std::uint32_t done, std::uint32_t k) {
    m.vga.write_block(at, bytes + done, k);
  });
}

void vga_read_block(void* dst, std::uint32_t off, std::uint32_t n) {
  Machine& m = checked(off, n);
  m.vga.read_block(static_cast<std::uint8_t*>(dst), off, n);
  m.spend(static_cast<ns_t>(n) * m.costs.vga_byte);
}

void vga_fill(std::uint32_t off, std::uint8_t v, std::uint32_t n) {
  Machine& m = checked(off, n);
  in_pieces(m, off, n, [&](std::uint32_t at, std::uint32_t, std::uint32_t k) { m.vga.fill(at, v, k); });
}

}  // namespace vpc
