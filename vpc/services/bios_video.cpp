// INT 10h, the BIOS video service:
//   00h  set mode AL (03h, 12h, 13h): the mode's register set and DAC table, video memory
//        cleared (unless AL bit 7 is set), the BIOS data area updated, event `mode`; the
//        clearing costs the bytes the BIOS writes through the window (32 KB in text mode,
//        64 KB in the graphics modes) at the VGA byte cost
//   05h  select display page AL (text mode: pages 0-7; graphics modes: page 0)
//   0Fh  read mode: AL = mode, AH = columns, BH = page
// Text mode 03h: the mode set blanks the screen (spaces, attribute 07h) and loads the font;
// teletype output (what DOS, the BIOS and the C runtime print) writes characters at the
// active page's cursor, which the BIOS keeps at 0040:0050 (column, row per page) and shows
// through the CRTC's cursor location. CR returns, LF goes down a line, BS goes left, BEL
// sounds nothing, a tab moves to the next multiple of eight columns, and the screen scrolls
// up a line (new line in attribute 07h) when the cursor passes the last row. In the graphics
// modes the text only reaches the terminal.
#include <string>
#include <string_view>

#include "vpc/machine/machine.h"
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
constexpr std::uint32_t kCursorPos = 0x450;     // 8 words: column, row of each page
constexpr std::uint32_t kTextWindow = 0x18000;  // B8000h in the VGA window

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
  if (mode == 0x03) {
    if (clear) m.vga.clear_text();
    m.vga.load_font();
  }
  for (std::uint32_t p = 0; p < 8; ++p) m.mem.write16(kCursorPos + 2 * p, 0);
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

void set_cursor_register(Vga& vga, std::uint16_t cell) {
  vga.port_write(0x3D4, 0x0E);
  vga.port_write(0x3D5, static_cast<std::uint8_t>(cell >> 8));
  vga.port_write(0x3D4, 0x0F);
  vga.port_write(0x3D5, static_cast<std::uint8_t>(cell));
}

}  // namespace

void Bios::teletype(std::string_view text) {
  Machine& m = *m_;
  if (m.mem.read8(kCurrentMode) != 0x03 || text.empty()) return;
  const int cols = m.mem.read16(kColumns);
  const int rows = m.mem.read8(kRowsMinusOne) + 1;
  const std::uint8_t page = m.mem.read8(kActivePage);
  const std::uint32_t base = kTextWindow + m.mem.read16(kPageOffset);
  const std::uint32_t pos_at = kCursorPos + 2u * (page & 7);
  int col = m.mem.read8(pos_at), row = m.mem.read8(pos_at + 1);
  auto cell = [&](int r, int c) { return base + static_cast<std::uint32_t>((r * cols + c) * 2); };
  auto line_feed = [&] {
    if (++row < rows) return;
    row = rows - 1;
    for (int r = 1; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        m.vga.write(cell(r - 1, c), m.vga.read(cell(r, c)));
        m.vga.write(cell(r - 1, c) + 1, m.vga.read(cell(r, c) + 1));
      }
    for (int c = 0; c < cols; ++c) {
      m.vga.write(cell(row, c), ' ');
      m.vga.write(cell(row, c) + 1, 0x07);
    }
  };
  auto put = [&](char ch) {
    m.vga.write(cell(row, col), static_cast<std::uint8_t>(ch));
    if (++col >= cols) {
      col = 0;
      line_feed();
    }
  };
  for (const char ch : text) {
    switch (ch) {
      case '\r': col = 0; break;
      case '\n': line_feed(); break;
      case '\b': if (col > 0) --col; break;
      case '\a': break;
      case '\t': do put(' '); while (col % 8 != 0); break;
      default: put(ch); break;
    }
  }
  m.mem.write8(pos_at, static_cast<std::uint8_t>(col));
  m.mem.write8(pos_at + 1, static_cast<std::uint8_t>(row));
  set_cursor_register(m.vga, static_cast<std::uint16_t>(m.mem.read16(kPageOffset) / 2 + row * cols + col));
}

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
