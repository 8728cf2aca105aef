#include "vpc/devices/sb_mixer.h"

#include <cmath>
#include <numbers>

namespace vpc {

void SbMixer::reset() {
  reg_.fill(0);
  reg_[0x04] = 0x99;  // voice volume, left and right
  reg_[0x22] = 0x99;  // master volume
  reg_[0x26] = 0x99;  // FM volume
}

void SbMixer::write(std::uint8_t v) {
  if (index_ == 0x00) {
    const std::uint8_t keep = index_;
    reset();
    index_ = keep;
    return;
  }
  reg_[index_] = v;
}

void OutputFilter::set_rate(double frame_rate) {
  constexpr double kCorner = 3200.0;
  a_ = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * kCorner / frame_rate));
}

void OutputFilter::run(float& left, float& right) {
  l1_ += a_ * (left - l1_);
  l2_ += a_ * (l1_ - l2_);
  r1_ += a_ * (right - r1_);
  r2_ += a_ * (r1_ - r2_);
  left = l2_;
  right = r2_;
}

}  // namespace vpc
