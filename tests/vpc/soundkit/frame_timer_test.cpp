// The frame timer and the refresh measurement.
#include <gtest/gtest.h>

#include "tests/vpc/soundkit/fixture.h"
#include "vpc/core/regs.h"
#include "vpc/soundkit/frame_timer.h"

namespace soundkit_test {
namespace {

// Plain globals, because on_frame is called through a function pointer with no context. Index i
// pairs the time of a call with the next retrace the VGA reported at that moment.
std::vector<vpc::ns_t> g_ticks;
std::vector<vpc::ns_t> g_next_retrace;
void on_frame() {
  vpc::Machine& m = vpc::Machine::current();
  g_ticks.push_back(m.now());
  g_next_retrace.push_back(m.vga.next_retrace());
}

// INT 10h with AH 0 and the mode in AL.
void set_mode(vpc::Machine& m, std::uint8_t mode) {
  vpc::Regs r{};
  r.set_ax(mode);
  m.int86(0x10, r);
}

// The window is half-open, so windows placed end to end count no tick twice.
int ticks_between(vpc::ns_t from, vpc::ns_t to) {
  int n = 0;
  for (vpc::ns_t t : g_ticks) n += t >= from && t < to;
  return n;
}

TEST(SoundKitFrameTimer, OncePerFrameJustBeforeRetraceAndNotWhileStopped) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module({})));
  Rig rig(dir.path());
  vpc::Machine& m = *rig.m;
  rig.start();
  struct Case {
    std::uint8_t mode;
    std::uint32_t period;
    int per_second_low, per_second_high;
  };
  // 70.086 Hz in the 400-line modes (mode 13h), 59.94 Hz in mode 12h.
  for (const Case& c : {Case{0x13, 17024, 70, 71}, Case{0x12, 19906, 59, 60}}) {
    SCOPED_TRACE(c.mode);
    set_mode(m, c.mode);
    // Periods are in counts of 1193182 Hz: 1193182 / 17024 ≈ 70.09 Hz and 1193182 / 19906 ≈ 59.94
    // Hz.
    std::uint32_t period = 0;
    ASSERT_EQ(vpc::sound_measure_refresh(&period), 0);
    EXPECT_EQ(period, c.period);
    EXPECT_EQ(vpc::display_sync_ok, 1);
    g_ticks.clear();
    g_next_retrace.clear();
    ASSERT_EQ(vpc::sound_start_frame_timer(period, &on_frame, nullptr, nullptr), 0);
    // The first 100 ms after the start are skipped. The one-second window then holds 70 or 71
    // calls, or 59 or 60, depending on phase.
    const vpc::ns_t t1 = m.now() + 100 * vpc::kNsPerMs;
    rig.run_until(t1 + vpc::kNsPerSecond);
    const int n = ticks_between(t1, t1 + vpc::kNsPerSecond);
    EXPECT_GE(n, c.per_second_low);
    EXPECT_LE(n, c.per_second_high);
    for (std::size_t i = 0; i < g_ticks.size(); ++i) {
      // Called before the retrace, within the lead, and once per retrace.
      EXPECT_LE(g_next_retrace[i] - g_ticks[i], vpc::soundkit::FrameTimer::kLead + 2);
      EXPECT_GE(g_next_retrace[i] - g_ticks[i], 0);
      if (i) {
        // Each call looks toward a different retrace, so no frame gets two calls.
        EXPECT_NE(g_next_retrace[i], g_next_retrace[i - 1]);
      }
    }
    ASSERT_EQ(vpc::sound_stop_frame_timer(), 0);
    // After the stop, a further second of virtual time must bring no calls.
    const std::size_t stopped_at = g_ticks.size();
    rig.run_until(m.now() + vpc::kNsPerSecond);
    EXPECT_EQ(g_ticks.size(), stopped_at);
  }
  // The music went on while the timer was stopped.
  EXPECT_GT(vpc::play_info.position, 0u);
}

TEST(SoundKitFrameTimer, FailedMeasurementRunsPlainSeventyHertz) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module({})));
  // With this setting, the measurement still returns 0 but gives the fixed period and clears
  // display_sync_ok.
  Rig rig(dir.path(), {{"refresh_fails", "1"}});
  vpc::Machine& m = *rig.m;
  rig.start();
  for (std::uint8_t mode : {0x13, 0x12}) {
    SCOPED_TRACE(mode);
    set_mode(m, mode);
    std::uint32_t period = 0;
    ASSERT_EQ(vpc::sound_measure_refresh(&period), 0);
    EXPECT_EQ(period, 17045u);
    EXPECT_EQ(vpc::display_sync_ok, 0);
    g_ticks.clear();
    ASSERT_EQ(vpc::sound_start_frame_timer(period, &on_frame, nullptr, nullptr), 0);
    const vpc::ns_t t1 = m.now();
    // 1193182 / 17045 ≈ 70.003 calls a second; the extra millisecond leaves room for a call that
    // lands just after the one-second mark.
    rig.run_until(t1 + vpc::kNsPerSecond + vpc::kNsPerMs);
    // 17045 counts of 1193182 Hz: 70.0 per second in every mode.
    EXPECT_EQ(ticks_between(t1, t1 + vpc::kNsPerSecond + vpc::kNsPerMs), 70);
    ASSERT_EQ(vpc::sound_stop_frame_timer(), 0);
  }
  // sound_set_defaults turns display synchronisation back on.
  EXPECT_EQ(vpc::sound_set_defaults(), 0);
  EXPECT_EQ(vpc::display_sync_ok, 1);
}

TEST(SoundKitFrameTimer, BiosTickKeepsItsRateAndVectorComesBack) {
  DataDir dir;
  dir.write("quendral.xm", xm::serialise(fixture_module({})));
  Rig rig(dir.path());
  vpc::Machine& m = *rig.m;
  const vpc::FarPtr bios = m.cpu.vector(0x08);
  rig.start();
  EXPECT_NE(m.cpu.vector(0x08), bios);
  std::uint32_t period = 0;
  vpc::sound_measure_refresh(&period);
  vpc::sound_start_frame_timer(period, &on_frame, nullptr, nullptr);
  const std::uint32_t ticks0 = m.mem.read32(vpc::Memory::kTickCount);
  const vpc::ns_t t0 = m.now();
  rig.run_until(t0 + 10 * vpc::kNsPerSecond);
  const std::uint32_t ticks = m.mem.read32(vpc::Memory::kTickCount) - ticks0;
  // At 18.2065 Hz, 10 s gives about 182 BIOS ticks; the range allows one either way.
  EXPECT_GE(ticks, 181u);  // 18.2065 Hz
  EXPECT_LE(ticks, 183u);
  // Closing the kit restores the BIOS handler, and in the second that follows no frame callback
  // arrives.
  EXPECT_EQ(vpc::sound_close(), 0);
  EXPECT_EQ(m.cpu.vector(0x08), bios);
  g_ticks.clear();
  rig.run_until(m.now() + vpc::kNsPerSecond);
  EXPECT_TRUE(g_ticks.empty());
}

}  // namespace
}  // namespace soundkit_test
