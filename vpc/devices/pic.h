// The two cascaded 8259A interrupt controllers (master at 20h/21h, slave at A0h/A1h, cascade on
// master line 2), as the BIOS leaves them: vector bases 08h and 70h, fully nested mode with fixed
// priority, non-specific EOI. Only what DOS programs use is modelled: ICW1-ICW4 (bases), OCW1
// masks, OCW2 non-specific and specific EOI, OCW3 register select (IRR or ISR reads).
#pragma once
#include <cstdint>

#include "vpc/core/ports.h"

namespace vpc {

class Pic {
 public:
  void attach(PortBus& bus);
  void reset();  // BIOS start state

  // Edge on IRQ line 0-15: sets the request bit (the line is edge triggered).
  void raise(int irq);
  // Withdraws a request that has not been acknowledged yet.
  void lower(int irq);

  // True when some request is unmasked and of higher priority than everything in service.
  // Nearly every platform call asks, and most of the time nothing is requested at all.
  bool deliverable() const { return requested() && deliverable_request(); }
  // True when some request is unmasked (deliverable or held back by one in service).
  bool requested() const { return ((c_[0].irr & ~c_[0].imr) | (c_[1].irr & ~c_[1].imr)) != 0; }
  // Acknowledges the highest-priority deliverable request: moves it from IRR to ISR (on the
  // slave and on master line 2 for slave lines) and returns its vector number, or -1 if none.
  int acknowledge();

  // The IRQ lines (bit n: IRQ n; the cascade line 2 is not one) that can reach the processor:
  // unmasked, and for slave lines with the cascade unmasked too.
  std::uint16_t open_lines() const;
  // The lines whose mask bit a program's OCW1 write has cleared since the reset.
  std::uint16_t unmasked_by_program() const { return unmasked_by_program_; }

  std::uint8_t irr(int chip) const { return c_[chip].irr; }
  std::uint8_t isr(int chip) const { return c_[chip].isr; }
  std::uint8_t imr(int chip) const { return c_[chip].imr; }
  std::uint8_t vector_base(int chip) const { return c_[chip].base; }

  std::uint8_t read(std::uint16_t port);
  void write(std::uint16_t port, std::uint8_t v);

 private:
  struct Chip {
    std::uint8_t irr = 0, isr = 0, imr = 0;
    std::uint8_t base = 0;
    bool read_isr = false;
    int init_step = 0;  // 0 = operational; 2..4 = expecting ICW2..ICW4
    bool icw4 = false;
    bool single = false;
  };
  // Highest-priority pending line of a chip that beats its in-service lines; -1 if none.
  static int pending_line(const Chip& c, std::uint8_t extra_request);
  // deliverable() once some request is unmasked.
  bool deliverable_request() const;
  bool line_open(int irq) const;
  Chip c_[2];
  std::uint16_t unmasked_by_program_ = 0;
};

// One interrupt request line of the controllers, as a device wired to it holds it.
class IrqLine {
 public:
  IrqLine() = default;
  IrqLine(Pic& pic, int irq) : pic_(&pic), irq_(irq) {}
  // An edge on the line; delivery happens at the next platform call.
  void raise() const { pic_->raise(irq_); }
  // Withdraws a request that has not been acknowledged yet.
  void lower() const { pic_->lower(irq_); }
  int number() const { return irq_; }

 private:
  Pic* pic_ = nullptr;
  int irq_ = -1;
};

}  // namespace vpc
