// Interrupt delivery through the 8259 pair: priority, masking, nesting, EOI, the cascade.
#include <gtest/gtest.h>

#include <string>

#include "vpc/pc.h"

namespace vpc {
namespace {

std::string g_trace;
bool g_nest = false;

void eoi_master() { outp(0x20, 0x20); }
void h_irq1() { g_trace += "1"; eoi_master(); }
void h_irq4() { g_trace += "4"; eoi_master(); }
void h_irq3() {
  g_trace += "3<";
  if (g_nest) {
    sti();
    pc().raise_irq(4);  // lower priority: must wait for our EOI
    pc().raise_irq(1);  // higher priority: comes in at the next platform call
    outp(0x80, 0);
  }
  g_trace += ">";
  eoi_master();
}

class Interrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trace.clear();
    g_nest = false;
    m.cpu.set_vector(0x09, far_of(&h_irq1));
    m.cpu.set_vector(0x0B, far_of(&h_irq3));
    m.cpu.set_vector(0x0C, far_of(&h_irq4));
    outp(0x21, 0xE1);  // open lines 1, 3, 4 and the cascade; the timer stays masked
  }
  Machine m;
};

TEST_F(Interrupts, HigherPriorityFirstWhenBothPending) {
  cli();
  m.raise_irq(3);
  m.raise_irq(1);
  outp(0x80, 0);
  EXPECT_EQ(g_trace, "") << "nothing is delivered while the flag is clear";
  sti();
  EXPECT_EQ(g_trace, "13<>");
  EXPECT_TRUE(interrupts_enabled()) << "the flag is restored after the handlers";
}

TEST_F(Interrupts, MaskedLineWaitsUntilUnmasked) {
  outp(0x21, 0xF1);  // mask line 4
  m.raise_irq(4);
  outp(0x80, 0);
  EXPECT_EQ(g_trace, "");
  EXPECT_EQ(inp(0x20) & 0x10, 0x10) << "the request is held in IRR";
  outp(0x21, 0xE1);
  EXPECT_EQ(g_trace, "4");
}

TEST_F(Interrupts, HandlerThatEnablesInterruptsNestsOnlyHigherLines) {
  g_nest = true;
  m.raise_irq(3);
  outp(0x80, 0);
  EXPECT_EQ(g_trace, "3<1>4");
}

TEST_F(Interrupts, NonSpecificEoiClearsTheHighestInServiceBit) {
  cli();
  m.raise_irq(3);
  m.raise_irq(1);
  EXPECT_EQ(m.pic.acknowledge(), 0x09);
  m.pic.write(0x20, 0x0B);  // OCW3: read ISR
  EXPECT_EQ(m.pic.read(0x20), 0x02);
  // Line 3 is lower priority than 1, which is in service: not deliverable yet.
  EXPECT_FALSE(m.pic.deliverable());
  m.pic.write(0x20, 0x20);
  EXPECT_EQ(m.pic.read(0x20), 0x00);
  EXPECT_EQ(m.pic.acknowledge(), 0x0B);
  EXPECT_EQ(m.pic.read(0x20), 0x08);
}

TEST_F(Interrupts, SlaveLineGoesThroughMasterLineTwo) {
  cli();
  outp(0xA1, 0xFE);  // open IRQ 8
  m.raise_irq(8);
  EXPECT_EQ(m.pic.acknowledge(), 0x70);
  EXPECT_EQ(m.pic.isr(0), 0x04);
  EXPECT_EQ(m.pic.isr(1), 0x01);
  // The BIOS handler of vector 70h would read register C and EOI both chips.
  m.pic.write(0xA0, 0x20);
  m.pic.write(0x20, 0x20);
  EXPECT_EQ(m.pic.isr(0), 0);
  EXPECT_EQ(m.pic.isr(1), 0);
}

TEST_F(Interrupts, BiosTimerHandlerCountsTicks) {
  outp(0x21, 0xE0);  // open the timer too
  const std::uint32_t before = m.mem.read32(Memory::kTickCount);
  m.spend(kNsPerSecond);  // channel 0 runs at 18.2 Hz from power-on
  const std::uint32_t ticks = m.mem.read32(Memory::kTickCount) - before;
  EXPECT_EQ(ticks, 18u);
}

TEST_F(Interrupts, CallThroughAnEmptyVectorFaults) {
  EXPECT_THROW(call_far(FarPtr{0x1234, 0x0F}), Fault);
}

// A wait for an interrupt that nothing can end is a fault that names why; a wait that some
// open line can end runs to the next event. The set-up has opened lines 3 and 4 (the
// program's own) and masked the timer; lines 1 and 6 are open from the BIOS.
TEST_F(Interrupts, IdleThatNoInterruptCanEndFaults) {
  const struct {
    const char* name;
    std::uint8_t master_mask, slave_mask;
    bool interrupts;
    const char* fault;  // nullptr: the wait runs
  } cases[] = {
      {"own lines open", 0xE1, 0xBD, true, nullptr},
      {"interrupts disabled", 0xE1, 0xBD, false, "with interrupts disabled"},
      {"own lines masked, BIOS lines open", 0xF9, 0xBD, true, "every line it unmasked (IRQ 3, 4) is masked"},
      {"everything masked", 0xFF, 0xFF, true, "every line it unmasked (IRQ 3, 4) is masked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outp(0x21, c.master_mask);
    outp(0xA1, c.slave_mask);
    if (!c.interrupts) cli();
    const ns_t before = m.now();
    if (c.fault) {
      try {
        idle();
        ADD_FAILURE() << "no fault";
      } catch (const Fault& f) {
        EXPECT_NE(f.message.find(c.fault), std::string::npos) << f.message;
      }
      EXPECT_EQ(m.now(), before);
    } else {
      idle();
      EXPECT_GT(m.now(), before);
    }
    sti();
  }
  // A slave line counts only with the cascade open: the program's clock line 8 behind a
  // masked line 2 cannot end the wait.
  Machine fresh;
  outp(0xA1, 0xBC);  // opens line 8
  EXPECT_NO_THROW(idle());
  outp(0x21, 0xBC);  // line 2 masked
  EXPECT_THROW(idle(), Fault);
  // With no line of its own, any open line will do.
  Machine bios_only;
  EXPECT_NO_THROW(idle());
  outp(0x21, 0xFF);
  EXPECT_THROW(idle(), Fault);
}

// The BIOS's key wait runs with interrupts enabled whatever the caller's flag: a key that
// arrives later ends it.
TEST_F(Interrupts, KeyWaitWithInterruptsDisabledIsNoDeadWait) {
  outp(0x21, 0xFF);
  cli();
  m.sched.after(5 * kNsPerMs, [](void* ctx) { static_cast<Machine*>(ctx)->keyboard.push(0x1C0D); }, &m);
  Regs r;
  r.set_ah(0x00);
  int86(0x16, r);
  EXPECT_EQ(r.ax(), 0x1C0D);
  EXPECT_GE(m.now(), 5 * kNsPerMs);
}

}  // namespace
}  // namespace vpc
