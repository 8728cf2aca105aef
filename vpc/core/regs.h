// Register image for a software interrupt into the BIOS, DOS or DPMI (int86-style).
#pragma once
#include <cstdint>

namespace vpc {

struct Regs {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
  std::uint16_t ds = 0, es = 0;
  bool carry = false;
  bool zero = false;  // ZF: INT 16h 01h and INT 21h 06h report "no key waiting" with it set

  static std::uint16_t lo(std::uint32_t r) { return static_cast<std::uint16_t>(r); }
  static void set_lo(std::uint32_t& r, std::uint16_t v) { r = (r & 0xFFFF0000u) | v; }
  std::uint16_t ax() const { return lo(eax); }
  std::uint16_t bx() const { return lo(ebx); }
  std::uint16_t cx() const { return lo(ecx); }
  std::uint16_t dx() const { return lo(edx); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(eax); }
  std::uint8_t ah() const { return static_cast<std::uint8_t>(eax >> 8); }
  std::uint8_t bl() const { return static_cast<std::uint8_t>(ebx); }
  std::uint8_t bh() const { return static_cast<std::uint8_t>(ebx >> 8); }
  void set_ax(std::uint16_t v) { set_lo(eax, v); }
  void set_bx(std::uint16_t v) { set_lo(ebx, v); }
  void set_cx(std::uint16_t v) { set_lo(ecx, v); }
  void set_dx(std::uint16_t v) { set_lo(edx, v); }
  void set_al(std::uint8_t v) { eax = (eax & 0xFFFFFF00u) | v; }
  void set_ah(std::uint8_t v) { eax = (eax & 0xFFFF00FFu) | (static_cast<std::uint32_t>(v) << 8); }
  void set_bl(std::uint8_t v) { ebx = (ebx & 0xFFFFFF00u) | v; }
  void set_bh(std::uint8_t v) { ebx = (ebx & 0xFFFF00FFu) | (static_cast<std::uint32_t>(v) << 8); }
};

}  // namespace vpc
