// The VGA's register files and their ports: misc output (3C2h/3CCh), attribute controller
// (3C0h/3C1h, flip-flop reset by reading 3DAh), sequencer (3C4h/3C5h), DAC (3C6h-3C9h),
// graphics controller (3CEh/3CFh), CRT controller (3D4h/3D5h), input status 1 (3DAh).
#include "vpc/devices/vga/vga.h"

namespace vpc {

namespace {

std::uint8_t read_port(void* ctx, std::uint16_t port) {
  return static_cast<Vga*>(ctx)->port_read(port);
}
void write_port(void* ctx, std::uint16_t port, std::uint8_t v) {
  static_cast<Vga*>(ctx)->port_write(port, v);
}

// CRTC registers that shape the frame's timing.
bool crtc_timing(int i) { return i <= 0x07 || i == 0x10 || i == 0x11 || i == 0x12; }

// CRTC registers that the scan-out reads while it draws (the start address is latched at the
// retrace): display end, overflow, maximum scan line, cursor, offset, underline location,
// vertical display end, mode control.
bool crtc_shown(int i) {
  switch (i) {
    case 0x01: case 0x07: case 0x09: case 0x0A: case 0x0B: case 0x0E: case 0x0F:
    case 0x12: case 0x13: case 0x14: case 0x17: return true;
    default: return false;
  }
}

}  // namespace

Vga::Vga() : vram_(4 * kPlaneBytes, 0) {}

void Vga::attach(Board& b) {
  sched_ = &b.sched;
  costs_ = &b.costs;
  log_ = &b.log;
  pass_time_ = b.pass_time;
  const PortHandler h{&read_port, &write_port, nullptr, nullptr, this};
  b.ports.claim_range(0x3C0, 16, h);
  b.ports.claim(0x3D4, h);
  b.ports.claim(0x3D5, h);
  b.ports.claim(0x3DA, h);
  // Power-on state: the video BIOS has set text mode 3 and noted it in the BIOS data area
  // (mode, columns, page size, rows - 1).
  load(*vga_standard_mode(0x03));
  b.mem.write8(0x449, 0x03);
  b.mem.write16(0x44A, 80);
  b.mem.write16(0x44C, 0x1000);
  b.mem.write8(0x484, 24);
  load_dac(vga_standard_dac(0x03));
  clear_text();
  load_font();
  cur_ = timing_from_registers();
  timing_dirty_ = false;
  apply_timing(cur_);
  frame_base_ = 0;
  frame_index_ = 0;
  retrace_.start(b.sched, 0, period_num_, period_den_, &Vga::on_retrace, this);
}

void Vga::set_frame_sink(FrameSink* sink) {
  sink_ = sink;
  draw_ = false;
  catch_at_ = kNever;
}

void Vga::load(const VgaModeRegs& regs) {
  touch();
  misc_ = regs.misc;
  for (std::size_t i = 0; i < regs.seq.size(); ++i) seq_[i] = regs.seq[i];
  for (std::size_t i = 0; i < regs.crtc.size(); ++i) crtc_[i] = regs.crtc[i];
  for (std::size_t i = 0; i < regs.gc.size(); ++i) gc_[i] = regs.gc[i];
  for (std::size_t i = 0; i < regs.attr.size(); ++i) attr_[i] = regs.attr[i];
  attr_index_ = 0x20;
  attr_data_next_ = false;
  pel_mask_ = 0xFF;
  latch_ = 0;
  timing_dirty_ = true;
  update_write_path();
  update_shown_range();
}

void Vga::after_mode_set() {
  rgb_armed_ = true;
  poll_expect_ = -1;
}

std::uint8_t Vga::port_read(std::uint16_t port) {
  switch (port) {
    case 0x3C0: return attr_index_;
    case 0x3C1: return attr_[attr_index_ & 0x1F];
    case 0x3C2: return 0x00;  // input status 0
    case 0x3C4: return seq_index_;
    case 0x3C5: return seq_[seq_index_ & 7];
    case 0x3C6: return pel_mask_;
    case 0x3C7: return dac_reading_ ? 0x03 : 0x00;
    case 0x3C8: return dac_write_index_;
    case 0x3C9: return dac_read();
    case 0x3CA: return feature_;
    case 0x3CC: return misc_;
    case 0x3CE: return gc_index_;
    case 0x3CF: return gc_[gc_index_ & 0xF];
    case 0x3D4: return crtc_index_;
    case 0x3D5: return crtc_[crtc_index_ & 0x1F];
    case 0x3DA: return read_status_port();
    default: return 0xFF;
  }
}

void Vga::port_write(std::uint16_t port, std::uint8_t v) {
  switch (port) {
    case 0x3C0: write_attr(v); break;
    case 0x3C2:
      misc_ = v;
      timing_dirty_ = true;
      break;
    case 0x3C4: seq_index_ = v; break;
    case 0x3C5: write_seq(seq_index_, v); break;
    case 0x3C6:
      if (v == pel_mask_) break;
      touch();
      pel_mask_ = v;
      break;
    case 0x3C7:
      dac_read_index_ = v;
      dac_sub_ = 0;
      dac_reading_ = true;
      break;
    case 0x3C8:
      dac_write_index_ = v;
      dac_sub_ = 0;
      dac_reading_ = false;
      break;
    case 0x3C9: dac_write(v); break;
    case 0x3CE: gc_index_ = v; break;
    case 0x3CF: write_gc(gc_index_, v); break;
    case 0x3D4: crtc_index_ = v; break;
    case 0x3D5: write_crtc(crtc_index_, v); break;
    case 0x3DA: feature_ = v; break;
    default: break;
  }
}

void Vga::write_seq(int i, std::uint8_t v) {
  if (i > 4) return;
  // Clocking mode (screen off, character width) and the character maps show on the screen.
  const bool shown = (i == 1 || i == 3) && seq_[i] != v;
  if (shown) touch();
  seq_[i] = v;
  if (i == 1) timing_dirty_ = true;
  if (shown) update_shown_range();
  if (i == 4) check_rgb_mode();
}

void Vga::write_crtc(int i, std::uint8_t v) {
  if (i > 0x18) return;
  // Register 11h bit 7 protects registers 0-7, except the line-compare bit of register 7.
  if ((crtc_[0x11] & 0x80) && i <= 7) {
    if (i != 7) return;
    v = static_cast<std::uint8_t>((crtc_[7] & ~0x10) | (v & 0x10));
  }
  const bool shown = crtc_shown(i) && crtc_[i] != v;
  if (shown) touch();
  crtc_[i] = v;
  if (crtc_timing(i)) timing_dirty_ = true;
  if (shown) update_shown_range();
  if (i == 0x09 || i == 0x12 || i == 0x07) check_rgb_mode();
}

void Vga::write_gc(int i, std::uint8_t v) {
  if (i > 8) return;
  gc_[i] = v;
  update_write_path();
}

void Vga::write_attr(std::uint8_t v) {
  attr_data_next_ = !attr_data_next_;
  if (attr_data_next_) {
    // The index; its palette-address-source bit blanks or shows the picture.
    v &= 0x3F;
    const bool shown = (v ^ attr_index_) & 0x20;
    if (shown) touch();
    attr_index_ = v;
    if (shown) update_shown_range();
    return;
  }
  const int i = attr_index_ & 0x1F;
  if (i > 0x14) return;
  if (i < 0x10) v &= 0x3F;
  if (attr_[i] == v) return;
  touch();
  attr_[i] = v;
  if (i == 0x10) update_shown_range();
}

void Vga::update_write_path() {
  plain_writes_ = (gc_[5] & 3) == 0 && gc_[1] == 0 && gc_[3] == 0 && gc_[8] == 0xFF;
}

// The unchained 320x400 mode that programs build from mode 13h: 256-colour graphics with
// chain-4 off, every scan line shown once, 400 display lines.
void Vga::check_rgb_mode() {
  if (!rgb_armed_ || !sched_) return;
  const int lines = (crtc_[0x12] | (crtc_[7] & 0x02) << 7 | (crtc_[7] & 0x40) << 3) + 1;
  const bool unchained = !(seq_[4] & 0x08);
  const bool single_scan = (crtc_[9] & 0x9F) == 0;
  if ((attr_[0x10] & 0x41) == 0x41 && unchained && single_scan && lines == 400) {
    rgb_armed_ = false;
    log_->add(sched_->now(), "mode", {"rgb"});
  }
}

}  // namespace vpc
