/*
 * Emulates the CMOS clock's index and data ports, time-of-day registers computed from scheduler
 * time, and the periodic interrupt on IRQ 8. Writes to register A or B call reschedule, which
 * restarts the Periodic timer at the selected rate. on_tick sets register C's flags, and reading C
 * clears them so that the next tick can raise IRQ 8 again.
 */
#include "vpc/devices/rtc.h"

namespace vpc {

namespace {
// Packs the tens digit into the high nibble: 45 becomes 45h.
std::uint8_t bcd(int v) { return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10)); }
}  // namespace

void Rtc::attach(Board& b) {
  sched_ = &b.sched;
  irq8_ = IrqLine(b.pic, 8);
  const PortHandler h = port_handler<&Rtc::read, &Rtc::write>(this);
  b.ports.claim(0x70, h);
  b.ports.claim(0x71, h);
  cmos_[0x0A] = 0x26;
  cmos_[0x0B] = 0x02;
  cmos_[0x0D] = 0x80;  // battery good
}

std::uint8_t Rtc::time_register(int index) const {
  // 1 January 1996, 00:00:00 at power-on, advancing with virtual time.
  const std::int64_t s = sched_->now() / kNsPerSecond;
  switch (index) {
    case 0x00: return bcd(static_cast<int>(s % 60));
    case 0x02: return bcd(static_cast<int>(s / 60 % 60));
    case 0x04: return bcd(static_cast<int>(s / 3600 % 24));
    case 0x06: return 2;  // Monday
    case 0x07: return bcd(1 + static_cast<int>(s / 86400 % 28));
    case 0x08: return 1;
    case 0x09: return 0x96;
    case 0x32: return 0x19;
    default: return cmos_[index];
  }
}

std::uint8_t Rtc::read(std::uint16_t port) {
  if (port == 0x70) return 0xFF;  // write-only
  // Bit 7 is the NMI mask, so only the low 7 bits index the 128 registers.
  const int i = index_ & 0x7F;
  if (i == 0x0C) {
    const std::uint8_t v = flags_;
    flags_ = 0;
    return v;
  }
  if (i == 0x0A) return cmos_[0x0A] & 0x7F;  // update-in-progress never shows
  if (i < 0x0A || i == 0x32) return time_register(i);
  return cmos_[i];
}

void Rtc::write(std::uint16_t port, std::uint8_t v) {
  if (port == 0x70) {
    index_ = v;
    return;
  }
  const int i = index_ & 0x7F;
  if (i == 0x0C || i == 0x0D) return;  // read-only
  cmos_[i] = v;
  if (i == 0x0A || i == 0x0B) reschedule();
}

void Rtc::reschedule() {
  const int rs = cmos_[0x0A] & 0x0F;
  const bool divider_on = ((cmos_[0x0A] >> 4) & 7) == 2;
  periodic_.stop(*sched_);
  if (rs == 0 || !divider_on || !(cmos_[0x0B] & 0x40)) return;
  // Rates 1 and 2 give 256 Hz and 128 Hz; 3-15 give 32768 >> (rs - 1) Hz.
  const int shift = rs <= 2 ? rs + 6 : rs - 1;
  // Period = 1e9 * 2^shift / 32768 ns, in phase with the divider chain that runs from time 0.
  const std::int64_t num = kNsPerSecond << shift;
  const std::int64_t den = 32768;
  // k is the first divider boundary strictly after now: at now = 1000000 ns and 1024 Hz, k = 2, so
  // first = 1953125 ns.
  const __int128 k = static_cast<__int128>(sched_->now()) * den / num + 1;
  const ns_t first = static_cast<ns_t>((k * num + den - 1) / den);
  periodic_.start(*sched_, first, num, den, &Rtc::on_tick, this);
}

void Rtc::on_tick(void* ctx) {
  Rtc& r = *static_cast<Rtc*>(ctx);
  r.periodic_.rearm(*r.sched_);
  const bool was_pending = r.flags_ & 0x80;
  r.flags_ |= 0x40 | 0x80;  // periodic flag, interrupt request flag
  // While register C is unread, later ticks only set the flags again, without counting or raising
  // a new interrupt.
  if (!was_pending) {
    ++r.interrupts_;
    r.irq8_.raise();
  }
}

}  // namespace vpc
