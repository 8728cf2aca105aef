// The CMOS real-time clock: index port 70h (bit 7 masks NMI), data port 71h. Register A selects
// the periodic rate (default 26h: 1024 Hz), register B enables the periodic interrupt (bit 6),
// register C reports and clears the interrupt flags. A periodic interrupt is signalled on IRQ 8
// only while the previous one's flag has been cleared by reading register C. The time-of-day
// registers count virtual time from a fixed date, so runs repeat exactly.
#pragma once
#include <array>
#include <cstdint>

#include "vpc/core/scheduler.h"
#include "vpc/devices/device.h"
#include "vpc/devices/pic.h"

namespace vpc {

class Rtc : public Device {
 public:
  void attach(Board& b) override;

  std::uint8_t reg_a() const { return cmos_[0x0A]; }
  std::uint8_t reg_b() const { return cmos_[0x0B]; }
  std::uint64_t interrupts() const { return interrupts_; }

 private:
  std::uint8_t read(std::uint16_t port);
  void write(std::uint16_t port, std::uint8_t v);
  void reschedule();
  static void on_tick(void* ctx);
  std::uint8_t time_register(int index) const;

  Scheduler* sched_ = nullptr;
  IrqLine irq8_;
  std::uint8_t index_ = 0;
  std::array<std::uint8_t, 128> cmos_{};
  std::uint8_t flags_ = 0;  // register C
  Periodic periodic_;
  std::uint64_t interrupts_ = 0;
};

}  // namespace vpc
