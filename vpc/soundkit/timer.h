// The kit's timer interrupt. The kit owns IRQ 0 while it is initialised: its handler sits at
// vector 08h, runs the kit's work (frame timer, music) whenever IRQ 0 is delivered, and passes
// the interrupt on to the previous handler (the BIOS tick) at 18.2 Hz on average, as often as
// the PIT's default rate would have; otherwise it sends the EOI itself.
//
// PIT channel 0 runs as the kit's rate generator (mode 2, count kDivisor: about 1000.15 Hz) and
// raises IRQ 0; the frame timer's events raise it too. The channel gets its BIOS setting back
// (mode 3, count 65536) when the kit closes.
#pragma once
#include <cstdint>

#include "vpc/core/clock.h"
#include "vpc/core/cpu.h"

namespace vpc {
class Machine;
}

namespace vpc::soundkit {

class KitTimer {
 public:
  using Work = void (*)(void* ctx);
  // PIT channel 0's count while the kit owns it: 1193182 Hz / 1193, one interrupt per 0.99985 ms.
  static constexpr std::uint16_t kDivisor = 1193;

  ~KitTimer();
  // Installs the handler; `work(ctx)` runs inside it with interrupts disabled.
  void install(Machine& m, Work work, void* ctx);
  // Restores vector 08h and the PIT.
  void remove();
  // Lets go of the machine without touching its ports (the machine is being destroyed).
  void detach();
  bool installed() const { return m_ != nullptr; }

 private:
  static void on_irq(void* ctx);
  ns_t bios_tick_time(std::int64_t n) const;

  Machine* m_ = nullptr;
  Work work_ = nullptr;
  void* ctx_ = nullptr;
  FarPtr previous_;
  ns_t bios_base_ = 0;
  std::int64_t bios_ticks_ = 0;  // BIOS ticks passed on so far
  ns_t next_bios_ = 0;           // when the next one is due
};

}  // namespace vpc::soundkit
