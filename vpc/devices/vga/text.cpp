// Scan-out of text mode (attribute mode control bit 0 clear).
//
// The CRTC walks character cells from the latched start address, one cell per character
// clock in its addressing unit (word mode in the BIOS's text mode: cell k is plane address 2k),
// the offset register times two cells a row. Plane 0 holds the character code, plane 1 its
// attribute, plane 2 the font: 32 bytes a character in the map that sequencer 03h selects
// (attribute bit 3 picks map B when it differs from map A). Each cell is 8 or 9 dots wide
// (sequencer 01h bit 0) and maximum-scan-line + 1 lines high; the ninth dot repeats the eighth
// for the line-drawing characters C0h-DFh when attribute mode control bit 2 is set and is
// background otherwise. Attribute bits 0-3 are the foreground colour, bits 4-6 the background,
// bit 7 either blinks the character (mode control bit 3, every 32 frames) or is the
// background's intensity. The cursor (CRTC 0Ah-0Fh) covers its lines of the cell at the
// cursor location in the foreground colour and blinks every 16 frames. Colours go through
// the attribute palette and the DAC as in the 16-colour graphics modes. The frame has a row
// for every scan line.
#include "vpc/devices/vga/vga.h"

namespace vpc {

namespace {

// Offsets of the eight character maps in plane 2.
constexpr std::uint32_t kMapBase[8] = {0x0000, 0x4000, 0x8000, 0xC000, 0x2000, 0x6000, 0xA000, 0xE000};

}  // namespace

void Vga::render_text_rows(Frame& out, const Shape& s, int from, int to) const {
  const int cell_w = (seq_[1] & 0x01) ? 8 : 9;
  const int cell_h = (crtc_[0x09] & 0x1F) + 1;
  const std::array<std::uint8_t, 16> entry = palette_entries();
  const std::uint8_t map_sel = seq_[3];
  const std::uint32_t map_a = kMapBase[((map_sel >> 3) & 4) | ((map_sel >> 2) & 3)];
  const std::uint32_t map_b = kMapBase[((map_sel >> 2) & 4) | (map_sel & 3)];
  const bool blink_attr = attr_[0x10] & 0x08;
  const bool line_graphics = attr_[0x10] & 0x04;
  const bool blink_on = (retraces_ / 16) % 2 == 0;   // characters: 16 frames on, 16 off
  const bool cursor_on = (retraces_ / 8) % 2 == 0;   // cursor: 8 frames on, 8 off
  const int cursor_start = crtc_[0x0A] & 0x1F;
  const int cursor_end = crtc_[0x0B] & 0x1F;
  const bool cursor_shown = !(crtc_[0x0A] & 0x20) && cursor_on;
  const std::uint32_t cursor_at = static_cast<std::uint32_t>(crtc_[0x0E] << 8 | crtc_[0x0F]);

  // Frame row `line` is scan line y of character row r.
  for (int line = from; line < to; ++line) {
    const int r = line / cell_h, y = line % cell_h;
    const std::uint32_t ma = latched_start_ + r * s.row_step;
    std::uint8_t* px = &out.rgb[static_cast<std::size_t>(line) * out.width * 3];
    for (int c = 0; c < s.chars; ++c) {
      const std::uint32_t addr = ((ma + c) << s.shift) & 0xFFFF;
      const std::uint8_t code = vram_[addr * 4];
      const std::uint8_t attr = vram_[addr * 4 + 1];
      std::uint8_t fg = attr & 0x0F;
      const std::uint8_t bg = blink_attr ? (attr >> 4) & 0x07 : attr >> 4;
      if (blink_attr && (attr & 0x80) && !blink_on) fg = bg;
      const std::uint32_t glyph = ((attr & 0x08) ? map_b : map_a) + code * 32u;
      const bool ninth = cell_w == 9 && line_graphics && code >= 0xC0 && code <= 0xDF;
      const bool cursor_cell = cursor_shown && ((ma + c) & 0xFFFF) == cursor_at;
      const std::uint8_t* fg_rgb = &dac8_[entry[fg] * 3];
      const std::uint8_t* bg_rgb = &dac8_[entry[bg] * 3];
      int bits = vram_[((glyph + static_cast<std::uint32_t>(y)) & 0xFFFF) * 4 + 2] << 1;
      if (ninth) bits |= (bits >> 1) & 1;
      if (cursor_cell && y >= cursor_start && y <= cursor_end) bits = 0x1FF;
      for (int x = 0; x < cell_w; ++x, px += 3) {
        const bool on = (bits >> (8 - x)) & 1;
        const std::uint8_t* e = on ? fg_rgb : bg_rgb;
        px[0] = e[0], px[1] = e[1], px[2] = e[2];
      }
    }
  }
}

}  // namespace vpc
