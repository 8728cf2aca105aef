// The Sound Blaster Pro's mixer chip: an index register (base + 4) and a data register
// (base + 5) over 256 byte registers. Register 00h resets the chip to its defaults; register 0Eh
// holds the output settings the card's sound path follows: bit 1 stereo, bit 5 set = output
// low-pass filter bypassed. The volume registers are stored and read back only.
#pragma once
#include <array>
#include <cstdint>

#include "vpc/devices/analog.h"

namespace vpc {

class SbMixer {
 public:
  SbMixer() { reset(); }
  void reset();
  void select(std::uint8_t index) { index_ = index; }
  std::uint8_t index() const { return index_; }
  std::uint8_t read() const { return reg_[index_]; }
  void write(std::uint8_t v);

  std::uint8_t reg(std::uint8_t index) const { return reg_[index]; }
  bool stereo() const { return reg_[0x0E] & 0x02; }
  bool filter() const { return !(reg_[0x0E] & 0x20); }

 private:
  std::array<std::uint8_t, 256> reg_{};
  std::uint8_t index_ = 0;
};

// The output low-pass filter the mixer switches in: two one-pole sections at about 3.2 kHz,
// run at the output frame rate.
class OutputFilter {
 public:
  void set_rate(double frame_rate) {
    left_.set_rate(frame_rate);
    right_.set_rate(frame_rate);
  }
  void run(float& left, float& right) {
    left = left_.run(left);
    right = right_.run(right);
  }

 private:
  static constexpr double kCorner = 3200.0;
  LowPass left_{kCorner}, right_{kCorner};
};

}  // namespace vpc
