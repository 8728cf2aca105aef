// The clock time base: the interrupt rate, the frame-timing rule, and the orderly unhook.
#include <gtest/gtest.h>

#include <vector>

#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

// Hooks the clock, lets one simulated second pass and reads the microsecond count: at about 977 us
// per interrupt, 1024 interrupts add up to roughly 1,000,000 us, so the quotient must be 1024
// within 1.
TEST(TimeBase, CountsTheClockAt1024InterruptsPerSecond) {
  vpc::Machine m;
  const std::uint8_t slave_before = vpc::inp(0xA1);
  hookrtc();
  // IRQ 8 is bit 0 of the slave mask, so hooking must clear only that bit.
  EXPECT_EQ(vpc::inp(0xA1), slave_before & 0xFE) << "IRQ 8 open, other slave lines as they were";
  const vpc::ns_t t0 = m.now();
  m.spend(vpc::kNsPerSecond - (m.now() - t0));
  const std::uint32_t us = time.exchange(0);
  EXPECT_NEAR(us / 977.0, 1024.0, 1.0);
  freertc();
  EXPECT_EQ(vpc::inp(0xA1), slave_before);
  EXPECT_EQ(m.cpu.vector(0x70), rtcsave.vector70);
  EXPECT_EQ(m.rtc.reg_b(), rtcsave.reg_b);
  m.spend(vpc::kNsPerSecond / 10);
  EXPECT_EQ(time.load(), 0u) << "no clock interrupt reaches the program after freertc";
}

TEST(TimeBase, IrqEightIsMaskedBeforeTheVectorIsRestored) {
  vpc::Machine m;
  hookrtc();
  const vpc::FarPtr ours = m.cpu.vector(0x70);
  // Record every write to the slave mask together with the vector at that moment.
  struct Write {
    std::uint8_t mask;
    vpc::FarPtr vector;
  };
  // The port lambdas capture nothing, so the log and the machine they reach are held in statics.
  static std::vector<Write> writes;
  static vpc::Machine* mp;
  writes.clear();
  mp = &m;
  vpc::PortHandler spy;
  spy.write = [](void*, std::uint16_t port, std::uint8_t v) {
    writes.push_back({v, mp->cpu.vector(0x70)});
    // Forwarding to the controller keeps each mask write in effect while it is recorded.
    mp->pic.write(port, v);
  };
  spy.read = [](void*, std::uint16_t port) { return mp->pic.read(port); };
  m.ports.claim(0xA1, spy);
  freertc();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].mask & 1, 1) << "IRQ 8 masked first";
  EXPECT_EQ(writes[0].vector, ours) << "while our handler is still in place";
  EXPECT_EQ(writes[1].mask, rtcsave.slave_mask) << "then the saved mask comes back";
  EXPECT_EQ(writes[1].vector, rtcsave.vector70) << "after the vector was restored";
}

TEST(TimeBase, FrameStepsAtTheBounds) {
  struct Case {
    std::uint32_t frame_us;
    int steps;
  };
  // The cases suggest that frame_steps subtracts 13309 and adds a step per further 14286 us, never
  // fewer than 1: 27595 leaves 14286, giving 2; 41881 leaves 28572, giving 3.
  for (const Case c : {Case{0, 1}, Case{13308, 1}, Case{27594, 1}, Case{27595, 2},
                       Case{41880, 2}, Case{41881, 3}}) {
    time.store(c.frame_us);
    EXPECT_EQ(frame_steps(), c.steps) << c.frame_us << " us";
    EXPECT_EQ(temptime, static_cast<std::int32_t>(c.frame_us) - 13309);
    EXPECT_EQ(time.load(), 0u);
  }
}

}  // namespace
}  // namespace modshow
