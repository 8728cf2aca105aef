#include "vpc/soundkit/timer.h"

#include "vpc/machine/machine.h"

namespace vpc::soundkit {

namespace {
constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::int64_t kBiosDivisor = 65536;  // the PIT count behind the BIOS's 18.2 Hz tick
}  // namespace

KitTimer::~KitTimer() { detach(); }

void KitTimer::detach() {
  if (!m_) return;
  m_->cpu.set_vector(kTimerVector, previous_);
  m_ = nullptr;
}

void KitTimer::install(Machine& m, Work work, void* ctx) {
  remove();
  m_ = &m;
  work_ = work;
  ctx_ = ctx;
  previous_ = m.cpu.vector(kTimerVector);
  m.cpu.set_vector(kTimerVector, m.cpu.handler(&KitTimer::on_irq, this));
  // PIT channel 0: mode 2 (rate generator), the kit's count, low byte then high byte.
  m.out8(0x43, 0x34);
  m.out8(0x40, static_cast<std::uint8_t>(kDivisor & 0xFF));
  m.out8(0x40, static_cast<std::uint8_t>(kDivisor >> 8));
  m.out8(0x21, static_cast<std::uint8_t>(m.in8(0x21) & ~0x01));  // IRQ 0 unmasked
  bios_base_ = m.now();
  bios_ticks_ = 0;
  next_bios_ = bios_tick_time(1);
}

void KitTimer::remove() {
  if (!m_) return;
  Machine& m = *m_;
  m.cpu.set_vector(kTimerVector, previous_);
  // Back to the BIOS setting: mode 3, count 65536.
  m.out8(0x43, 0x36);
  m.out8(0x40, 0x00);
  m.out8(0x40, 0x00);
  m_ = nullptr;
}

ns_t KitTimer::bios_tick_time(std::int64_t n) const {
  const __int128 ticks = static_cast<__int128>(n) * kBiosDivisor * Pit::kTickNum;
  return bios_base_ + static_cast<ns_t>((ticks + Pit::kTickDen - 1) / Pit::kTickDen);
}

void KitTimer::on_irq(void* ctx) {
  KitTimer& t = *static_cast<KitTimer*>(ctx);
  if (!t.m_) {  // reached through a stale copy of the vector after the kit closed
    Machine::current().out8(0x20, 0x20);
    return;
  }
  Machine& m = *t.m_;
  if (t.work_) t.work_(t.ctx_);
  if (m.now() >= t.next_bios_) {
    ++t.bios_ticks_;
    t.next_bios_ = t.bios_tick_time(t.bios_ticks_ + 1);
    m.cpu.call(t.previous_);  // the BIOS tick sends the EOI
  } else {
    m.out8(0x20, 0x20);
  }
}

}  // namespace vpc::soundkit
