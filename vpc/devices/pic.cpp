#include "vpc/devices/pic.h"

namespace vpc {

void Pic::attach(PortBus& bus) {
  const PortHandler h = port_handler<&Pic::read, &Pic::write>(this);
  for (std::uint16_t p : {0x20, 0x21, 0xA0, 0xA1}) bus.claim(p, h);
  reset();
}

void Pic::reset() {
  unmasked_by_program_ = 0;
  c_[0] = Chip{};
  c_[1] = Chip{};
  c_[0].base = 0x08;
  c_[1].base = 0x70;
  // The BIOS opens the lines it services itself: timer (0), keyboard (1), the cascade (2) and
  // floppy (6) on the master (mask B8h); on the slave only line 9 (the redirected line 2) and
  // the disk (14). Everything else, the clock's line 8 among them, waits for a driver.
  c_[0].imr = 0xB8;
  c_[1].imr = static_cast<std::uint8_t>(~((1 << 1) | (1 << 6)));
}

void Pic::raise(int irq) {
  if (irq < 0 || irq > 15) return;
  if (irq < 8)
    c_[0].irr |= static_cast<std::uint8_t>(1 << irq);
  else
    c_[1].irr |= static_cast<std::uint8_t>(1 << (irq - 8));
}

void Pic::lower(int irq) {
  if (irq < 0 || irq > 15) return;
  if (irq < 8)
    c_[0].irr &= static_cast<std::uint8_t>(~(1 << irq));
  else
    c_[1].irr &= static_cast<std::uint8_t>(~(1 << (irq - 8)));
}

int Pic::pending_line(const Chip& c, std::uint8_t extra_request) {
  // The highest-priority line (lowest number) that is either requested and open or in service:
  // if it is in service, nothing of equal or lower priority may interrupt it.
  const unsigned req = static_cast<std::uint8_t>((c.irr | extra_request) & ~c.imr);
  const unsigned any = req | c.isr;
  if (any == 0) return -1;
  const int line = __builtin_ctz(any);
  return (c.isr >> line & 1) ? -1 : line;
}

bool Pic::deliverable_request() const {
  const bool slave_wants = pending_line(c_[1], 0) >= 0;
  return pending_line(c_[0], slave_wants ? 0x04 : 0) >= 0;
}

bool Pic::line_open(int irq) const {
  if (irq < 8) return !(c_[0].imr >> irq & 1);
  return !(c_[1].imr >> (irq - 8) & 1) && !(c_[0].imr & 0x04);
}

std::uint16_t Pic::open_lines() const {
  std::uint16_t open = 0;
  for (int irq = 0; irq < 16; ++irq)
    if (irq != 2 && line_open(irq)) open = static_cast<std::uint16_t>(open | 1u << irq);
  return open;
}

int Pic::acknowledge() {
  const int sline = pending_line(c_[1], 0);
  const int mline = pending_line(c_[0], sline >= 0 ? 0x04 : 0);
  if (mline < 0) return -1;
  const std::uint8_t mbit = static_cast<std::uint8_t>(1 << mline);
  c_[0].isr |= mbit;
  if (mline == 2 && sline >= 0) {
    const std::uint8_t sbit = static_cast<std::uint8_t>(1 << sline);
    c_[1].irr &= static_cast<std::uint8_t>(~sbit);
    c_[1].isr |= sbit;
    c_[0].irr &= static_cast<std::uint8_t>(~mbit);
    return c_[1].base + sline;
  }
  c_[0].irr &= static_cast<std::uint8_t>(~mbit);
  return c_[0].base + mline;
}

std::uint8_t Pic::read(std::uint16_t port) {
  Chip& c = c_[port >= 0xA0 ? 1 : 0];
  if (port & 1) return c.imr;
  return c.read_isr ? c.isr : c.irr;
}

void Pic::write(std::uint16_t port, std::uint8_t v) {
  const int idx = port >= 0xA0 ? 1 : 0;
  Chip& c = c_[idx];
  if ((port & 1) == 0) {
    if (v & 0x10) {  // ICW1
      c.init_step = 2;
      c.icw4 = v & 0x01;
      c.single = v & 0x02;
      c.imr = 0;
      c.isr = 0;
      c.irr = 0;
      c.read_isr = false;
      return;
    }
    if ((v & 0x18) == 0x00) {  // OCW2
      const int cmd = v >> 5;
      if (cmd == 1) {  // non-specific EOI: clear the highest-priority (lowest) in-service bit
        c.isr &= static_cast<std::uint8_t>(c.isr - 1);
      } else if (cmd == 3) {  // specific EOI
        c.isr &= static_cast<std::uint8_t>(~(1 << (v & 7)));
      }
      return;
    }
    if ((v & 0x18) == 0x08) {  // OCW3
      if (v & 0x02) c.read_isr = v & 0x01;
      return;
    }
    return;
  }
  switch (c.init_step) {
    case 2:
      c.base = v & 0xF8;
      c.init_step = c.single ? (c.icw4 ? 4 : 0) : 3;
      return;
    case 3:
      c.init_step = c.icw4 ? 4 : 0;
      return;
    case 4:
      c.init_step = 0;
      return;
    default:
      // OCW1. Lines whose mask bit this write clears are the program's own from now on.
      unmasked_by_program_ |= static_cast<std::uint16_t>((c.imr & ~v & 0xFF) << (&c == &c_[1] ? 8 : 0));
      c.imr = v;
  }
}

}  // namespace vpc
