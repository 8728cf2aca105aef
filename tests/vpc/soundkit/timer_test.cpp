// The kit's timer interrupt comes from PIT channel 0: the count read back through the ports and
// the IRQ 0 deliveries agree, the BIOS tick still advances at its own rate, and closing the kit
// gives the channel back to the BIOS.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/vpc/soundkit/fixture.h"
#include "vpc/devices/pit.h"
#include "vpc/soundkit/timer.h"

namespace soundkit_test {
namespace {

// Channel 0's count, latched and read low byte then high byte (0 stands for 65536).
std::uint32_t read_count(vpc::Machine& m) {
  m.out8(0x43, 0x00);
  const std::uint32_t lo = m.in8(0x40);
  const std::uint32_t hi = m.in8(0x40);
  const std::uint32_t count = lo | hi << 8;
  return count ? count : 65536;
}

struct Rate {
  const char* name;
  bool kit_open;         // between sound_init and sound_close
  std::uint32_t divisor;  // the count the channel runs at
};

TEST(SoundKitTimer, CountReadBackAndInterruptsAgree) {
  for (const Rate& rate : {Rate{"kit", true, vpc::soundkit::KitTimer::kDivisor},
                           Rate{"after close", false, 65536}}) {
    SCOPED_TRACE(rate.name);
    DataDir dir;
    Rig rig(dir.path());
    vpc::Machine& m = *rig.m;
    ASSERT_EQ(vpc::sound_set_defaults(), 0);
    ASSERT_EQ(vpc::sound_init(), 0);
    if (!rate.kit_open) {
      ASSERT_EQ(vpc::sound_close(), 0);
    }
    Irq0Times::hook(m);
    const vpc::ns_t from = m.now();
    const std::uint32_t bios_from = m.mem.read32(vpc::Memory::kTickCount);
    const vpc::ns_t tick = vpc::Pit::ticks_to_ns(1);
    const vpc::ns_t period = vpc::Pit::ticks_to_ns(rate.divisor);

    // Read the count at times scattered over the periods; each reading says when the next
    // interrupt comes (the latch is taken as the write to port 43h begins).
    std::vector<std::pair<vpc::ns_t, std::uint32_t>> reads;
    for (int n = 0; n < 40; ++n) {
      reads.push_back({m.now(), read_count(m)});
      m.spend(period / 7 + 12345);
    }
    rig.run_until(from + vpc::kNsPerSecond);

    // Only the channel raises IRQ 0: one interrupt per period, nothing in between or extra.
    ASSERT_GE(Irq0Times::times.size(), 2u);
    for (std::size_t i = 1; i < Irq0Times::times.size(); ++i) {
      const vpc::ns_t gap = Irq0Times::times[i] - Irq0Times::times[i - 1];
      EXPECT_GE(gap, period - 1) << "interrupt " << i;
      EXPECT_LE(gap, period + 1) << "interrupt " << i;
    }
    EXPECT_LE(Irq0Times::times.front() - from, period);
    EXPECT_EQ(m.pit.channel0_mode(), rate.kit_open ? 2 : 3);
    EXPECT_EQ(m.pit.channel0_divisor(), rate.divisor);
    for (const auto& [at, count] : reads) {
      SCOPED_TRACE(at);
      ASSERT_GE(count, 1u);
      ASSERT_LE(count, rate.divisor);
      const vpc::ns_t next = Irq0Times::first_from(at);
      ASSERT_GE(next, 0);
      EXPECT_NEAR(static_cast<double>(next - at), static_cast<double>(vpc::Pit::ticks_to_ns(count)),
                  2.0 * static_cast<double>(tick));
    }
    // The BIOS tick goes on at 18.2 Hz whoever owns the channel: 18 or 19 in one second.
    const std::uint32_t bios_ticks = m.mem.read32(vpc::Memory::kTickCount) - bios_from;
    EXPECT_GE(bios_ticks, 18u);
    EXPECT_LE(bios_ticks, 19u);
  }
}

}  // namespace
}  // namespace soundkit_test
