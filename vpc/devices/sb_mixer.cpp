#include "vpc/devices/sb_mixer.h"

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

}  // namespace vpc
