// The 8237 DMA controller, channels 0-3 (8-bit transfers).
#pragma once
#include <cstdint>

#include "vpc/devices/device.h"

namespace vpc {

class Dma : public Device {
 public:
  void attach(Machine& m) override;

 private:
  Machine* m_ = nullptr;
};

}  // namespace vpc
