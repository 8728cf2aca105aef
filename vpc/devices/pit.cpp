/*
 * Emulates the timer's channels on ports 40h-43h and the 61h gate/speaker register, deriving
 * counts and outputs from elapsed virtual time instead of decrementing counters. Each count write
 * reaches load(), which records when the count began; current_count, ch2_out and ch2_next_edge
 * compute everything from the time since that start. Channel 0 drives IRQ 0 through a periodic
 * timer in modes 2 and 3, or a single scheduled event in other modes. Every change to channel 2 or
 * port 61h first calls the speaker listener, so the speaker renders up to now with the old state.
 * attach must run before any port access, since it sets sched_.
 */
#include "vpc/devices/pit.h"

#include <limits>

namespace vpc {

void Pit::attach(Board& b) {
  sched_ = &b.sched;
  irq0_ = IrqLine(b.pic, 0);
  const PortHandler h = port_handler<&Pit::read, &Pit::write>(this);
  // One handler serves all five ports; read and write dispatch on the port number.
  for (std::uint16_t p : {0x40, 0x41, 0x42, 0x43, 0x61}) b.ports.claim(p, h);
  // The BIOS leaves channel 0 in mode 3 with count 0 (65536): 18.2 Hz on IRQ 0.
  ch_[0].mode = 3;
  ch_[0].access = 3;
  // A reload of 0 maps through divisor to 65536 ticks, so the first IRQ 0 arrives about 54.9 ms
  // after attach.
  load(0, 0);
}

void Pit::on_ch0(void* ctx) {
  Pit& p = *static_cast<Pit*>(ctx);
  // Resetting start at each period boundary keeps current_count's phase on the real boundaries,
  // including after set_period has changed the period length.
  p.ch_[0].start = p.sched_->now();
  p.ch0_timer_.rearm(*p.sched_);
  p.irq0_.raise();
}

void Pit::on_ch0_oneshot(void* ctx) {
  Pit& p = *static_cast<Pit*>(ctx);
  // Zeroing the id records that no one-shot is pending any more.
  p.ch0_oneshot_ = 0;
  p.irq0_.raise();
}

void Pit::load(int ch, std::uint16_t count) {
  Channel& c = ch_[ch];
  const bool was_running = c.running;
  c.reload = count;
  // Notifies before the reload changes, so the speaker renders up to now with the old count.
  if (ch == 2) notify();
  if (ch == 0) {
    // The period is kept as the exact fraction num / kTickDen ns, so it does not drift through
    // rounding.
    const std::int64_t num = static_cast<std::int64_t>(divisor(count)) * kTickNum;
    if (c.mode == 2 || c.mode == 3) {
      sched_->cancel(ch0_oneshot_);
      ch0_oneshot_ = 0;
      // On a channel that is already running, only the period changes and the pending boundary
      // stays, so the new count takes effect at the end of the current period.
      if (was_running && ch0_timer_.running()) {
        ch0_timer_.set_period(num, kTickDen);
      } else {
        c.start = sched_->now();
        // The first interrupt comes one full divisor after now, rounded up to whole ns; later ones
        // follow the exact fractional period.
        ch0_timer_.start(*sched_, sched_->now() + ticks_to_ns(divisor(count)), num, kTickDen,
                         &Pit::on_ch0, this);
      }
    } else {
      // Mode 0 (and the other one-shot modes): one interrupt when the count runs out.
      ch0_timer_.stop(*sched_);
      sched_->cancel(ch0_oneshot_);
      c.start = sched_->now();
      ch0_oneshot_ = sched_->at(sched_->now() + ticks_to_ns(divisor(count)), &Pit::on_ch0_oneshot, this);
    }
  } else {
    // Channels 1 and 2 schedule nothing: their count and output are computed on demand from start.
    c.start = sched_->now();
  }
  c.running = true;
}

std::uint16_t Pit::current_count(int ch) const {
  const Channel& c = ch_[ch];
  // A channel stopped by a control word reads back its reload until a count is written.
  if (!c.running) return c.reload;
  const std::int64_t d = divisor(c.reload);
  ns_t since = sched_->now() - c.start;
  // With the gate low, elapsed time is treated as zero, so channel 2 holds its full count.
  if (ch == 2 && !ch2_gate()) since = 0;
  const std::int64_t ticks = static_cast<std::int64_t>(
      static_cast<__int128>(since) * kTickDen / kTickNum);
  // Mode 0 keeps counting down past zero and wraps modulo 65536: with d = 100 and 101 ticks
  // elapsed, the count reads FFFFh.
  if (c.mode == 0) return static_cast<std::uint16_t>(ticks >= d ? (d - ticks) & 0xFFFF : d - ticks);
  // The other modes repeat every d ticks: with d = 1000 and 2500 ticks elapsed, the count reads
  // 500.
  return static_cast<std::uint16_t>(d - (ticks % d));
}

bool Pit::ch2_out(ns_t t) const {
  const Channel& c = ch_[2];
  // A stopped channel shows low in mode 0 and high in every other mode.
  if (!c.running) return c.mode != 0;
  const std::int64_t d = divisor(c.reload);
  const ns_t since = t - c.start;
  if (since < 0) return c.mode != 0;
  // In mode 0 the output rises once d ticks have passed and then stays high.
  if (c.mode == 0) return since >= ticks_to_ns(d);
  if (c.mode == 3) {
    const ns_t period = ticks_to_ns(d);
    const ns_t phase = since % period;
    // The square wave is high for the first (d + 1) / 2 ticks of each period: d = 5 gives 3 ticks
    // high and 2 ticks low.
    return phase < ticks_to_ns((d + 1) / 2);
  }
  // The remaining modes are modelled as a constant high output.
  return true;
}

ns_t Pit::ch2_next_edge(ns_t t) const {
  const Channel& c = ch_[2];
  if (!c.running) return std::numeric_limits<ns_t>::max();
  const std::int64_t d = divisor(c.reload);
  const ns_t since = t - c.start;
  if (c.mode == 0) {
    const ns_t fire = ticks_to_ns(d);
    // Mode 0 has a single rising edge, at start + d ticks; after that edge there are none.
    return since < fire ? c.start + fire : std::numeric_limits<ns_t>::max();
  }
  if (c.mode == 3) {
    const ns_t period = ticks_to_ns(d);
    const ns_t high = ticks_to_ns((d + 1) / 2);
    // A time before start counts as the beginning of the first period.
    const ns_t s = since < 0 ? 0 : since;
    const ns_t base = s - s % period;
    // Inside the high phase, the next edge is the fall; otherwise it is the next period's rise.
    // With d = 5 the period is 4191 ns and the high phase 2515 ns, so at since = 3000 the next
    // edge is start + 4191.
    return c.start + (s % period < high ? base + high : base + period);
  }
  return std::numeric_limits<ns_t>::max();
}

std::uint8_t Pit::read(std::uint16_t port) {
  if (port == 0x61) {
    // Bit 4 toggles with memory refresh every 15 us; bit 5 is channel 2's output.
    const bool refresh = (sched_->now() / 15085) & 1;
    // The low nibble reads back as written, and bits 6 and 7 read as zero.
    return static_cast<std::uint8_t>((port61_ & 0x0F) | (refresh ? 0x10 : 0) |
                                     (ch2_out(sched_->now()) ? 0x20 : 0));
  }
  if (port == 0x43) return 0xFF;
  const int ch = port - 0x40;
  Channel& c = ch_[ch];
  // A latched value is held until it has been fully read; otherwise the live count is returned.
  const std::uint16_t v = c.latched ? c.latch : current_count(ch);
  std::uint8_t out;
  switch (c.access) {
    case 1: out = static_cast<std::uint8_t>(v); c.latched = false; break;
    case 2: out = static_cast<std::uint8_t>(v >> 8); c.latched = false; break;
    // Access 3 alternates low byte then high byte, releasing the latch only after the high byte,
    // so a latch followed by two reads gives a consistent pair.
    default:
      out = c.read_msb ? static_cast<std::uint8_t>(v >> 8) : static_cast<std::uint8_t>(v);
      if (c.read_msb) c.latched = false;
      c.read_msb = !c.read_msb;
  }
  return out;
}

void Pit::write(std::uint16_t port, std::uint8_t v) {
  if (port == 0x61) {
    // Notifies before the gate or the speaker enable changes.
    notify();
    const bool gate_was = port61_ & 1;
    port61_ = v;
    // A rising gate restarts channel 2's count (modes 0-3 all reload on a gate edge here).
    if (!gate_was && (v & 1) && ch_[2].running) ch_[2].start = sched_->now();
    return;
  }
  if (port == 0x43) {
    // The top two bits select the channel.
    const int ch = v >> 6;
    if (ch == 3) return;  // read-back command: not on the 8253
    Channel& c = ch_[ch];
    const int access = (v >> 4) & 3;
    if (access == 0) {  // counter latch
      c.latch = current_count(ch);
      c.latched = true;
      // Resetting read_msb makes the latched value read back low byte first.
      c.read_msb = false;
      return;
    }
    if (ch == 2) notify();
    c.access = access;
    c.mode = (v >> 1) & 7;
    // Mode fields 6 and 7 act as modes 2 and 3.
    if (c.mode > 5) c.mode -= 4;
    c.write_msb = false;
    c.read_msb = false;
    c.latched = false;
    c.running = false;  // a control word stops the channel until a count is written
    // Channel 0's pending interrupts are dropped, so IRQ 0 stays quiet until a new count is
    // loaded.
    if (ch == 0) {
      ch0_timer_.stop(*sched_);
      sched_->cancel(ch0_oneshot_);
      ch0_oneshot_ = 0;
    }
    return;
  }
  const int ch = port - 0x40;
  Channel& c = ch_[ch];
  switch (c.access) {
    case 1: load(ch, v); break;
    // An MSB-only write leaves the low byte zero: writing 12h loads 1200h.
    case 2: load(ch, static_cast<std::uint16_t>(v << 8)); break;
    default:
      if (!c.write_msb) {
        c.low = v;
        c.write_msb = true;
        if (ch == 2 && c.mode == 0) {
          // Writing the first byte in mode 0 stops the count and drops the output.
          notify();
          c.running = false;
        }
      } else {
        c.write_msb = false;
        // The second byte completes the count, taking its low byte from the first write.
        load(ch, static_cast<std::uint16_t>(c.low | (v << 8)));
      }
  }
}

}  // namespace vpc
