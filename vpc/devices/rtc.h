// The CMOS real-time clock: index port 70h, data port 71h; registers A, B, C and the periodic
// interrupt on IRQ 8.
#pragma once
#include <cstdint>

#include "vpc/devices/device.h"

namespace vpc {

class Rtc : public Device {
 public:
  void attach(Machine& m) override;

 private:
  Machine* m_ = nullptr;
};

}  // namespace vpc
