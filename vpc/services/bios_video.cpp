// INT 10h, the BIOS video service:
//   00h  set mode AL (03h, 12h, 13h): the mode's register set and DAC table, video memory
//        cleared (unless AL bit 7 is set), the BIOS data area updated, event `mode`; the
//        clearing costs the bytes the BIOS writes through the window (32 KB in text mode,
//        64 KB in the graphics modes) at the VGA byte cost
//   05h  select display page AL (text mode: pages 0-7; graphics modes: page 0)
//   0Fh  read mode: AL = mode, AH = columns, BH = page
#include <string>

#include "vpc/core/machine.h"
#include "vpc/services/bios.h"
#include "vpc/services/unsupported.h"

namespace vpc {

namespace {

// The video fields of the BIOS data area.
constexpr std::uint32_t kCurrentMode = 0x449;   // byte
constexpr std::uint32_t kColumns = 0x44A;       // word
constexpr std::uint32_t kPageSize = 0x44C;      // word, bytes
constexpr std::uint32_t kPageOffset = 0x44E;    // word, bytes
constexpr std::uint32_t kActivePage = 0x462;    // byte
constexpr std::uint32_t kRowsMinusOne = 0x484;  // byte

struct ModeInfo {
  std::uint16_t columns;
  std::uint16_t rows;
  std::uint16_t page_size;
  int pages;
  std::uint32_t cleared;  // bytes the BIOS writes to clear the screen
};

ModeInfo info(int mode) {
  switch (mode) {
    case 0x03: return {80, 25, 0x1000, 8, 0x8000};
    case 0x12: return {80, 30, 0x9600, 1, 0x10000};
    default: return {40, 25, 0xFA00, 1, 0x10000};  // 13h
  }
}

void set_page_registers(Vga& vga, std::uint16_t start) {
  vga.port_write(0x3D4, 0x0C);
  vga.port_write(0x3D5, static_cast<std::uint8_t>(start >> 8));
  vga.port_write(0x3D4, 0x0D);
  vga.port_write(0x3D5, static_cast<std::uint8_t>(start));
}

void set_mode(Machine& m, std::uint8_t al) {
  const int mode = al & 0x7F;
  const VgaModeRegs* regs = vga_standard_mode(mode);
  if (!regs) unsupported(0x10, 0x00, 2, "set video mode " + EventLog::hex(mode) + "h");
  const ModeInfo mi = info(mode);
  m.log.add(m.now(), "mode", {EventLog::hex(static_cast<unsigned>(mode))});
  m.vga.load(*regs);
  m.vga.load_dac(vga_standard_dac(mode));
  const bool clear = !(al & 0x80);
  if (clear) m.vga.clear_memory();
  m.mem.write8(kCurrentMode, static_cast<std::uint8_t>(mode));
  m.mem.write16(kColumns, mi.columns);
  m.mem.write16(kPageSize, mi.page_size);
  m.mem.write16(kPageOffset, 0);
  m.mem.write8(kActivePage, 0);
  m.mem.write8(kRowsMinusOne, static_cast<std::uint8_t>(mi.rows - 1));
  m.vga.after_mode_set();
  if (clear) m.spend(static_cast<ns_t>(mi.cleared) * m.costs.vga_byte);
}

void select_page(Machine& m, std::uint8_t page) {
  const ModeInfo mi = info(m.mem.read8(kCurrentMode));
  if (page >= mi.pages) return;
  const std::uint16_t offset = static_cast<std::uint16_t>(page * mi.page_size);
  m.mem.write8(kActivePage, page);
  m.mem.write16(kPageOffset, offset);
  // Text mode counts its start address in words.
  set_page_registers(m.vga, m.mem.read8(kCurrentMode) == 0x03 ? offset / 2 : offset);
}

}  // namespace

void Bios::int10(Regs& r) {
  switch (r.ah()) {
    case 0x00: set_mode(*m_, r.al()); break;
    case 0x05: select_page(*m_, r.al()); break;
    case 0x0F:
      r.set_al(m_->mem.read8(kCurrentMode));
      r.set_ah(static_cast<std::uint8_t>(m_->mem.read16(kColumns)));
      r.set_bh(m_->mem.read8(kActivePage));
      break;
    default: unsupported(0x10, r.ah(), 2);
  }
}

}  // namespace vpc
