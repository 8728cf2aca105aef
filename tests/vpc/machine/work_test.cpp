// Counted CPU work: a charge is exactly count x the kind's cost, and what falls due inside it
// happens at its own time.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "vpc/pc.h"

namespace vpc {
namespace {

// Each case expects count times the kind's cost, e.g. 3000 vertex_rotated at 3400 ns each moves
// the clock 10,200,000 ns; a zero count moves it not at all.
TEST(Work, ChargeMovesTheClockByCountTimesTheKindsCost) {
  struct Case {
    Work kind;
    std::uint64_t count;
    ns_t expected;
  };
  const Case cases[] = {
      {Work::vertex_rotated, 3000, 3000 * 3400},  {Work::normal_rotated, 3000, 3000 * 3350},
      {Work::point_projected, 7, 7 * 2230},       {Work::face_listed, 6000, 6000 * 1240},
      {Work::sort_compare, 1, 100},               {Work::pixel_drawn, 64000, 64000 * 136},
      {Work::span_drawn, 320, 320 * 600},         {Work::effect_pixel, 64000, 64000 * 100},
      {Work::normal_envmap, 900, 900 * 2330},     {Work::texture_column, 320, 320 * 2090},
      {Work::q15_point_turned, 16, 16 * 4850},    {Work::q15_point_projected, 16, 16 * 1290},
      {Work::vertex_wobbled, 900, 900 * 360},     {Work::tunnel_pixel, 64000, 64000 * 240},
      {Work::map_entry, 16000, 16000 * 350},      {Work::map_step_entry, 16000, 16000 * 300},
      {Work::rgb_add_pixel, 3000, 3000 * 380},    {Work::rgb_fade_byte, 9600, 9600 * 90},
      {Work::bump_pixel, 62568, 62568 * 1240},    {Work::memory_byte, 126000, 126000 * 28},
      {Work::memory_byte, 0, 0},
  };
  Machine m;
  cli();  // no handler runs in between
  for (const Case& c : cases) {
    const ns_t before = now();
    work(c.kind, c.count);
    EXPECT_EQ(now() - before, c.expected) << static_cast<int>(c.kind) << " x " << c.count;
  }
}

TEST(Work, ChargeFollowsTheMachinesOwnTable) {
  MachineConfig cfg;
  // Changing one entry of the config's cost table changes the charge: 1000 pixel_drawn at 7 ns
  // gives 7000 ns.
  cfg.costs.work[static_cast<std::size_t>(Work::pixel_drawn)] = 7;
  Machine m(cfg);
  cli();
  const ns_t before = now();
  work(Work::pixel_drawn, 1000);
  EXPECT_EQ(now() - before, 7000);
}

TEST(Work, WithoutAMachineNothingIsCharged) {
  ASSERT_FALSE(Machine::has_current());
  work(Work::pixel_drawn, 1000);  // must neither fault nor reach a machine
}

// Half of the largest 64-bit count times 3400 ns cannot fit the clock, so the charge throws Fault.
TEST(Work, ChargeBeyondTheClocksRangeFaults) {
  Machine m;
  EXPECT_THROW(work(Work::vertex_rotated, std::numeric_limits<std::uint64_t>::max() / 2), Fault);
}

// Virtual time at each handler entry; shared by two tests, so each clears it first.
std::vector<ns_t> g_seen;
void h_irq3() {
  g_seen.push_back(now());
  pc().pic.write(0x20, 0x20);
}
// Scheduler callback; ctx is the Machine given to sched.at.
void raise_irq3(void* ctx) { static_cast<Machine*>(ctx)->raise_irq(3); }

TEST(Work, InterruptDueInsideAChargeIsDeliveredAtItsDeadline) {
  g_seen.clear();
  Machine m;
  // Vector 0Bh is IRQ 3 on the master PIC (08h + 3).
  m.cpu.set_vector(0x0B, far_of(&h_irq3));
  outp(0x21, 0xF7);  // only line 3 open
  const ns_t start = now();
  const ns_t first = start + 123'457, second = start + 2'000'001;
  m.sched.at(first, &raise_irq3, &m);
  m.sched.at(second, &raise_irq3, &m);
  work(Work::pixel_drawn, 100'000);  // 13.6 ms
  // Both deadlines fall inside the 13.6 ms charge, so the handler runs twice, each time at its
  // exact deadline, and the charge still ends at start + 13,600,000.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0], first);
  EXPECT_EQ(g_seen[1], second);
  EXPECT_EQ(now(), start + 13'600'000);
}

TEST(Work, InterruptsHeldOffByTheFlagComeAtTheEndOfTheCharge) {
  g_seen.clear();
  Machine m;
  m.cpu.set_vector(0x0B, far_of(&h_irq3));
  outp(0x21, 0xF7);
  const ns_t start = now();
  m.sched.at(start + 500, &raise_irq3, &m);
  cli();
  // 1000 x 28 ns = 28,000 ns; the IRQ raised at start + 500 waits, and after sti the handler sees
  // start + 28,000.
  work(Work::memory_byte, 1000);
  EXPECT_TRUE(g_seen.empty());
  sti();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0], start + 28'000);
}

}  // namespace
}  // namespace vpc
