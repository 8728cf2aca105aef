// The DAC: 256 entries of three six-bit values. Writing 3C8h (or 3C7h) sets the entry for
// writing (or reading) through 3C9h; the entry advances after its third value. Only the low six
// bits of a written value are kept.
#include "vpc/devices/vga/vga.h"

namespace vpc {

void Vga::dac_write(std::uint8_t v) {
  dac_latch_[dac_sub_] = v & 0x3F;
  if (++dac_sub_ < 3) return;
  dac_sub_ = 0;
  set_dac(dac_write_index_, dac_latch_[0], dac_latch_[1], dac_latch_[2]);
  ++dac_write_index_;
}

std::uint8_t Vga::dac_read() {
  const std::uint8_t v = dac_[dac_read_index_ * 3 + dac_sub_];
  if (++dac_sub_ == 3) {
    dac_sub_ = 0;
    ++dac_read_index_;
  }
  return v;
}

void Vga::set_dac(int entry, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::uint8_t* e = &dac_[(entry & 0xFF) * 3];
  e[0] = r & 0x3F;
  e[1] = g & 0x3F;
  e[2] = b & 0x3F;
  visible_dirty_ = true;
}

void Vga::load_dac(const std::array<std::uint8_t, 768>& table) {
  for (std::size_t i = 0; i < dac_.size(); ++i) dac_[i] = table[i] & 0x3F;
  dac_write_index_ = dac_read_index_ = dac_sub_ = 0;
  dac_reading_ = false;
  visible_dirty_ = true;
}

}  // namespace vpc
