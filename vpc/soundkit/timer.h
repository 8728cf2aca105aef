// The kit's timer interrupt. The kit owns IRQ 0 while it is initialised: its handler sits at
// vector 08h, runs the kit's work (frame timer, music) whenever IRQ 0 is delivered, and passes
// the interrupt on to the previous handler (the BIOS tick) at 18.2 Hz on average, as often as
// the PIT's default rate would have; otherwise it sends the EOI itself.
//
// IRQ 0 is raised by the kit's own 1 kHz tick on the whole-millisecond grid of virtual time
// (the music is rendered in 1 ms chunks on that grid) and by the frame timer's events. PIT
// channel 0 is put into one-shot mode so that its 18.2 Hz rate no longer reaches the line, and
// gets its BIOS setting back when the kit closes.
#pragma once
#include <cstdint>

#include "vpc/core/clock.h"
#include "vpc/core/cpu.h"
#include "vpc/core/scheduler.h"

namespace vpc {
class Machine;
}

namespace vpc::soundkit {

class KitTimer {
 public:
  using Work = void (*)(void* ctx);

  ~KitTimer();
  // Installs the handler; `work(ctx)` runs inside it with interrupts disabled.
  void install(Machine& m, Work work, void* ctx);
  // Restores vector 08h and the PIT.
  void remove();
  // Lets go of the machine without touching its ports (the machine is being destroyed).
  void detach();
  bool installed() const { return m_ != nullptr; }

 private:
  static void on_tick(void* ctx);
  static void on_irq(void* ctx);
  ns_t bios_tick_time(std::int64_t n) const;

  Machine* m_ = nullptr;
  Work work_ = nullptr;
  void* ctx_ = nullptr;
  FarPtr previous_;
  Periodic tick_;
  ns_t bios_base_ = 0;
  std::int64_t bios_ticks_ = 0;  // BIOS ticks passed on so far
};

}  // namespace vpc::soundkit
