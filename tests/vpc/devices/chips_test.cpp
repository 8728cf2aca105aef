// The timer, the clock chip and the DMA controller, measured in virtual time.
#include <gtest/gtest.h>

#include <vector>

#include "vpc/pc.h"

namespace vpc {
namespace {

// Counts interrupts for the handlers below; each test case sets it back to zero before hooking its
// vector.
int g_count = 0;
// Timer handler on vector 8; writing 20h to port 20h ends the interrupt at the master PIC so the
// next timer period can interrupt again.
void count_and_eoi() {
  ++g_count;
  outp(0x20, 0x20);
}
// RTC handler: selects register C and reads it through port 71h, which lets the next periodic
// interrupt raise a new edge, then ends the interrupt at the slave (A0h) and the master (20h).
void rtc_count_and_ack() {
  ++g_count;
  outp(0x70, 0x0C);
  (void)inp(0x71);
  outp(0xA0, 0x20);
  outp(0x20, 0x20);
}
// Same as above but never reads register C, so the test expects a single interrupt for the whole
// second.
void rtc_count_no_ack() {
  ++g_count;
  outp(0xA0, 0x20);
  outp(0x20, 0x20);
}

TEST(Pit, Channel0RateFollowsTheDivisor) {
  struct Case {
    std::uint32_t divisor;
  };
  // A divisor of 65536 goes out as the bytes 0 and 0, which the timer takes as 65536: 1193181.67 /
  // 65536 is about 18.2 interrupts, while 54 gives about 22096.
  for (const Case c : {Case{54}, Case{5826}, Case{65536}}) {
    Machine m;
    g_count = 0;
    m.cpu.set_vector(0x08, far_of(&count_and_eoi));
    // 36h selects channel 0, low byte then high byte, mode 3.
    outp(0x43, 0x36);
    outp(0x40, static_cast<std::uint8_t>(c.divisor));
    outp(0x40, static_cast<std::uint8_t>(c.divisor >> 8));
    const ns_t start = m.now();
    m.spend(kNsPerSecond - (m.now() - start));
    // The interrupts land within one period of the exact rate 1193182 / divisor.
    EXPECT_NEAR(g_count, 1193181.67 / c.divisor, 1.0) << "divisor " << c.divisor;
  }
}

TEST(Pit, NewCountTakesEffectAtTheNextPeriod) {
  Machine m;
  std::vector<ns_t> times;
  // A static pointer, because the unary plus turns the captureless lambda into a plain function,
  // and that function cannot capture `times`.
  static std::vector<ns_t>* out;
  out = &times;
  m.cpu.set_vector(0x08, far_of(+[] {
    out->push_back(now());
    pc().pic.write(0x20, 0x20);
  }));
  m.pit.attach(m.board());
  m.cli();
  outp(0x43, 0x36);
  outp(0x40, 0xE8);
  outp(0x40, 0x03);  // 1000 ticks: 838095 ns
  m.sti();
  m.spend(900000);  // first interrupt at ~838 us
  // With no new control word the low-then-high access still holds, so F4h and 01h form the count
  // 500.
  outp(0x40, 0xF4);
  outp(0x40, 0x01);  // 500 ticks, from the next period on
  // Interrupts land at about 838 and 1676 us on the old count, then every 419 us: 2095, 2514 and
  // 2933 us, so at least four fall before 2998 us.
  m.spend(3000000 - 900000 - 2000);
  ASSERT_GE(times.size(), 4u);
  EXPECT_NEAR(static_cast<double>(times[1] - times[0]), 838095.2, 2.0);
  EXPECT_NEAR(static_cast<double>(times[2] - times[1]), 419047.6, 2.0);
}

TEST(Pit, Channel2OneShotDuty) {
  Machine m;
  outp(0x61, (inp(0x61) & 0xFC) | 0x03);  // gate on, speaker on
  outp(0x43, 0x90);                       // channel 2, LSB only, mode 0
  outp(0x42, 100);                        // 100 ticks low, then high
  // The write advanced virtual time by one port access, so subtracting it gives the moment the
  // count was loaded.
  const ns_t loaded = m.now() - m.costs.port_io;
  EXPECT_FALSE(m.pit.ch2_out(loaded + 1000));
  EXPECT_EQ(inp(0x61) & 0x20, 0);
  const ns_t edge = m.pit.ch2_next_edge(loaded);
  // 100 ticks at 838.095 ns each gives 83809.5 ns to the rising edge.
  EXPECT_NEAR(static_cast<double>(edge - loaded), 83809.5, 1.0);
  EXPECT_TRUE(m.pit.ch2_out(edge));
  m.spend(100 * kNsPerUs);
  EXPECT_EQ(inp(0x61) & 0x20, 0x20);
  EXPECT_EQ(m.pit.ch2_next_edge(m.now()), INT64_MAX) << "mode 0 stays high";
}

TEST(Rtc, InterruptsOnlyWhileRegisterCIsRead) {
  for (const bool ack : {true, false}) {
    Machine m;
    g_count = 0;
    m.cpu.set_vector(0x70, far_of(ack ? &rtc_count_and_ack : &rtc_count_no_ack));
    EXPECT_EQ(m.rtc.reg_a(), 0x26);
    EXPECT_EQ(m.rtc.reg_b() & 0x80, 0);
    outp(0xA1, inp(0xA1) & 0xFE);
    outp(0x70, 0x0B);
    const std::uint8_t b = inp(0x71);
    // Register B is selected again before writing it back with bit 6 set.
    outp(0x70, 0x0B);
    outp(0x71, b | 0x40);
    const ns_t start = m.now();
    m.spend(kNsPerSecond - (m.now() - start));
    if (ack)
      EXPECT_NEAR(g_count, 1024, 1);
    else
      EXPECT_EQ(g_count, 1) << "without a read of C the flag stays set and no edge follows";
  }
}

TEST(Dma, CountReadBackAndAutoInit) {
  Machine m;
  auto block = m.mem.span(0x12340, 16);
  for (int i = 0; i < 16; ++i) block[i] = static_cast<std::uint8_t>(i);
  // Masks channel 1 while it is programmed; the controller is unmasked with 01h once the address
  // and count are in.
  outp(0x0A, 0x05);  // mask channel 1
  // Clears the byte flip-flop so the next address or count byte is taken as the low byte.
  outp(0x0C, 0);
  outp(0x0B, 0x59);  // channel 1, read from memory, auto-init, single
  // Address 2340h, low byte first; with page 1 this gives 12340h.
  outp(0x02, 0x40);
  outp(0x02, 0x23);
  outp(0x83, 0x01);  // page 1: address 12340h
  // The count register holds the length minus one: 9 means 10 bytes.
  outp(0x03, 9);
  outp(0x03, 0);  // 10 bytes
  outp(0x0A, 0x01);
  std::uint8_t buf[16] = {};
  auto r = m.dma.read(1, buf, 4);
  EXPECT_EQ(r.bytes, 4u);
  EXPECT_FALSE(r.terminal_count);
  // Resets the flip-flop again so the count reads back low byte first.
  outp(0x0C, 0);
  const int lo = inp(0x03), hi = inp(0x03);
  EXPECT_EQ(lo | (hi << 8), 5) << "10 bytes, 4 moved: count register reads 5";
  // Six bytes reach the end of the 10-byte block, then auto-init reloads the address and count and
  // two more follow.
  r = m.dma.read(1, buf, 8);
  EXPECT_EQ(r.bytes, 8u);
  EXPECT_TRUE(r.terminal_count);
  // 6 bytes to the end (4..9), then from the start again (0, 1).
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(buf[5], 9);
  EXPECT_EQ(buf[6], 0);
  EXPECT_EQ(buf[7], 1);
  EXPECT_FALSE(m.dma.masked(1));
  // Bit 1 of the status register at port 08h is channel 1's terminal count.
  EXPECT_EQ(inp(0x08) & 0x02, 0x02) << "terminal count reported in the status register";
}

TEST(Dma, SingleCycleMasksItselfAtTerminalCount) {
  Machine m;
  // 49h selects channel 1, transfers read from memory, no auto-init.
  outp(0x0B, 0x49);  // channel 1, read, single cycle
  outp(0x0C, 0);
  outp(0x02, 0);
  outp(0x02, 0);
  outp(0x83, 0x02);
  // Count 3 means four bytes, so a request for 8 stops at 4.
  outp(0x03, 3);
  outp(0x03, 0);
  outp(0x0A, 0x01);
  std::uint8_t buf[8];
  const auto r = m.dma.read(1, buf, 8);
  EXPECT_EQ(r.bytes, 4u);
  EXPECT_TRUE(r.terminal_count);
  EXPECT_TRUE(m.dma.masked(1));
  EXPECT_EQ(m.dma.read(1, buf, 8).bytes, 0u);
}

}  // namespace
}  // namespace vpc
