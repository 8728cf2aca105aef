// The DAC: 256 entries of three six-bit values. Writing 3C8h (or 3C7h) sets the entry for
// writing (or reading) through 3C9h; the entry advances after its third value. Only the low six
// bits of a written value are kept. The scan-out reads each entry's components in eight bits,
// (v << 2) | (v >> 4), kept beside the six-bit values.
#include "vpc/devices/vga/vga.h"

namespace vpc {

namespace {

constexpr std::uint8_t to8(std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

}  // namespace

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
  const std::size_t at = static_cast<std::size_t>(entry & 0xFF) * 3;
  const std::uint8_t v[3] = {static_cast<std::uint8_t>(r & 0x3F), static_cast<std::uint8_t>(g & 0x3F),
                             static_cast<std::uint8_t>(b & 0x3F)};
  if (dac_[at] == v[0] && dac_[at + 1] == v[1] && dac_[at + 2] == v[2]) return;
  touch();
  for (std::size_t c = 0; c < 3; ++c) {
    dac_[at + c] = v[c];
    dac8_[at + c] = to8(v[c]);
  }
}

void Vga::load_dac(const std::array<std::uint8_t, 768>& table) {
  touch();
  for (std::size_t i = 0; i < dac_.size(); ++i) {
    dac_[i] = table[i] & 0x3F;
    dac8_[i] = to8(dac_[i]);
  }
  dac_write_index_ = dac_read_index_ = dac_sub_ = 0;
  dac_reading_ = false;
}

}  // namespace vpc
