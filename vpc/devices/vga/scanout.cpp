// Scan-out: the visible picture as an RGB frame at the mode's logical size, drawn a range of
// rows at a time (beam.cpp says which rows and when).
//
// Rows: one frame row per character row of the CRTC (the maximum scan line register and its
// double-scan bit repeat each row on the screen; the frame keeps one copy), so mode 13h gives
// 200 rows from its 400 lines, the unchained mode with single scan 400, mode 12h 480.
// Row r starts at the latched start address plus r times the offset register times two, in
// the CRTC's addressing unit: double-word (underline location bit 6) shifts the address left
// by two, byte mode (mode control bit 6) uses it as is, word mode shifts it left by one.
// Each character clock fetches the four planes at that address: in 256-colour mode (attribute
// mode control bit 6) they are four pixels, planes 0-3 left to right; in 16-colour mode eight
// pixels of four bits each, bit 7 leftmost, through the colour plane enable, the attribute
// palette and the colour select. The pixel mask then selects the DAC entry, whose six-bit
// components become eight bits as (v << 2) | (v >> 4).
// Text mode (attribute mode control bit 0 clear) is drawn by text.cpp. A cleared
// palette-address-source bit or the sequencer's screen-off bit blanks the picture. Beside
// each row the frame keeps the overscan colour, which goes through the pixel mask and the DAC
// like a pixel.
#include <algorithm>

#include "vpc/devices/vga/vga.h"

namespace vpc {

// 16 colours: the attribute palette gives bits 0-5 of the DAC entry (bits 4-5 from the colour
// select when mode control bit 7 says so), the colour select bits 6-7.
std::array<std::uint8_t, 16> Vga::palette_entries() const {
  std::array<std::uint8_t, 16> entry;
  for (int v = 0; v < 16; ++v) {
    const std::uint8_t pal = attr_[v & attr_[0x12] & 0x0F];
    std::uint8_t e = (attr_[0x10] & 0x80) ? static_cast<std::uint8_t>((pal & 0x0F) | (attr_[0x14] & 0x03) << 4)
                                          : static_cast<std::uint8_t>(pal & 0x3F);
    e = static_cast<std::uint8_t>(e | (attr_[0x14] & 0x0C) << 4);
    entry[v] = e & pel_mask_;
  }
  return entry;
}

Vga::Shape Vga::shape() const {
  Shape s;
  s.text = !(attr_[0x10] & 0x01);
  s.wide = attr_[0x10] & 0x40;
  s.blank = (attr_index_ & 0x20) == 0 || (seq_[1] & 0x20);
  s.chars = crtc_[0x01] + 1;
  s.shift = (crtc_[0x14] & 0x40) ? 2 : (crtc_[0x17] & 0x40) ? 0 : 1;
  s.row_step = crtc_[0x13] * 2u;
  const int lines = (crtc_[0x12] | (crtc_[0x07] & 0x02) << 7 | (crtc_[0x07] & 0x40) << 3) + 1;
  if (s.text) {
    s.width = s.chars * ((seq_[1] & 0x01) ? 8 : 9);
    s.height = lines;
    return s;
  }
  s.repeat = ((crtc_[0x09] & 0x1F) + 1) * ((crtc_[0x09] & 0x80) ? 2 : 1);
  s.width = s.chars * (s.wide ? 4 : 8);
  s.height = (lines + s.repeat - 1) / s.repeat;
  return s;
}

void Vga::render(Frame& out) {
  out.width = 0;
  const Shape s = shape();
  render_rows(out, s, 0, s.height);
}

void Vga::render_rows(Frame& out, const Shape& s, int from, int to) const {
  if (out.width != s.width || out.height != s.height) {
    out.width = s.width;
    out.height = s.height;
    out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
    out.border.assign(static_cast<std::size_t>(out.height), {});
    from = 0;
  }
  if (to > s.height) to = s.height;
  if (from >= to) return;
  const std::uint8_t* border = &dac8_[(attr_[0x11] & pel_mask_) * 3];
  for (int r = from; r < to; ++r) out.border[r] = {border[0], border[1], border[2]};
  const std::size_t row_bytes = static_cast<std::size_t>(out.width) * 3;
  std::uint8_t* px = out.rgb.data() + row_bytes * from;
  if (s.blank) {
    std::fill(px, px + row_bytes * (to - from), std::uint8_t{0});
    return;
  }
  if (s.text) {
    render_text_rows(out, s, from, to);
    return;
  }
  if (s.wide) {
    for (int r = from; r < to; ++r) {
      const std::uint32_t ma = latched_start_ + r * s.row_step;
      for (int c = 0; c < s.chars; ++c) {
        const std::uint8_t* cell = &vram_[(((ma + c) << s.shift) & 0xFFFF) * 4];
        for (int p = 0; p < 4; ++p, px += 3) {
          const std::uint8_t* e = &dac8_[(cell[p] & pel_mask_) * 3];
          px[0] = e[0], px[1] = e[1], px[2] = e[2];
        }
      }
    }
    return;
  }
  const std::array<std::uint8_t, 16> entry = palette_entries();
  for (int r = from; r < to; ++r) {
    const std::uint32_t ma = latched_start_ + r * s.row_step;
    for (int c = 0; c < s.chars; ++c) {
      const std::uint8_t* cell = &vram_[(((ma + c) << s.shift) & 0xFFFF) * 4];
      for (int bit = 7; bit >= 0; --bit, px += 3) {
        const int v = ((cell[0] >> bit) & 1) | ((cell[1] >> bit) & 1) << 1 |
                      ((cell[2] >> bit) & 1) << 2 | ((cell[3] >> bit) & 1) << 3;
        const std::uint8_t* e = &dac8_[entry[v] * 3];
        px[0] = e[0], px[1] = e[1], px[2] = e[2];
      }
    }
  }
}

}  // namespace vpc
