// The 8253 programmable interval timer: channel 0 on IRQ 0, channel 2 for the speaker, and
// port 61h (channel 2 gate, speaker data, channel 2 output read-back).
#pragma once
#include <cstdint>

#include "vpc/devices/device.h"

namespace vpc {

class Pit : public Device {
 public:
  void attach(Machine& m) override;

 private:
  Machine* m_ = nullptr;
};

}  // namespace vpc
