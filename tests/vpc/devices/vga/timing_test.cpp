#include "tests/vpc/devices/vga/vga_fixture.h"

namespace vpc::test {
namespace {

using Timing = VgaTest;

// Runs until the retrace count has moved on `n` times; returns at a retrace start.
void run_retraces(Machine& m, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint64_t c = m.vga.retrace_count();
    while (m.vga.retrace_count() == c) m.idle();
  }
}

struct Case {
  int mode;
  int lines;               // per frame
  std::int64_t period_num;  // frame period in ns = num / 1007
  double hz;
  int to_display;          // lines from the retrace start to the first displayed line
};

TEST_F(Timing, FramePeriodAndStatusEdges) {
  sink.want = false;
  for (const Case& c : {Case{0x13, 449, 14368000000, 70.086, 449 - 412},
                        Case{0x12, 525, 16800000000, 59.94, 525 - 490}}) {
    SCOPED_TRACE(c.mode);
    set_mode(static_cast<std::uint8_t>(c.mode));
    run_retraces(m, 2);  // new timing takes effect at a retrace start
    EXPECT_EQ(m.vga.total_lines(), c.lines);
    EXPECT_EQ(m.vga.dots_per_line(), 800);
    EXPECT_EQ(m.vga.frame_period_num() * 1007, c.period_num * m.vga.frame_period_den());
    EXPECT_NEAR(1e9 * m.vga.frame_period_den() / m.vga.frame_period_num(), c.hz, 0.001);

    const ns_t r0 = now();
    const std::uint64_t k0 = m.vga.retrace_count();
    // Exact rational period: after 1007 frames the clock is a whole number of ns later.
    run_retraces(m, 1007);
    EXPECT_EQ(now() - r0, c.period_num);
    EXPECT_EQ(m.vga.retrace_count(), k0 + 1007);

    // Status through one frame, 2 ns either side of each edge (a line is 32000000/1007 ns).
    const ns_t r = now();
    const double line = 32000000.0 / 1007;
    const double display = line * c.to_display;
    const double hblank = 640 * 40000.0 / 1007;
    const struct {
      double at;
      int status;
    } samples[] = {{0, 9},
                   {2 * line - 2, 9},
                   {2 * line + 2, 1},
                   {display - 2, 1},
                   {display + 2, 0},
                   {display + hblank - 2, 0},
                   {display + hblank + 2, 1},
                   {display + line - 2, 1},
                   {display + line + 2, 0},
                   {display + 399 * line + hblank - 2, 0},
                   {display + 399 * line + hblank + 2, 1}};
    for (const auto& s : samples) {
      m.spend(r + static_cast<ns_t>(s.at) - now());
      EXPECT_EQ(m.vga.input_status(), s.status) << "at " << s.at;
    }
  }
}

// The program's waits: for a retrace start (two loops on bit 3), then a raster wait on bit 0
// with work between the loops (a DAC write), recording the times its loops end.
std::vector<ns_t> poll_retraces(Machine& m, int frames, bool port) {
  auto read = [&m, port] {
    if (port) return m.in8(0x3DA);
    const std::uint8_t v = m.vga.input_status();  // the same read, without skipping ahead
    m.spend(m.costs.port_io);
    return v;
  };
  std::vector<ns_t> ends;
  for (int i = 0; i < frames; ++i) {
    while (read() & 8) {}
    ends.push_back(m.now());
    while (!(read() & 8)) {}
    ends.push_back(m.now());
    while (read() & 1) {}  // wait for the display to start
    ends.push_back(m.now());
    m.out8(0x3C8, 0);
    while (!(read() & 1)) {}  // and for the end of that line's display
    ends.push_back(m.now());
    m.out8(0x3C8, 0);
  }
  return ends;
}

struct PollRun {
  std::vector<ns_t> ends;
  std::uint32_t ticks;
};

PollRun run_polls(bool port, int mode, std::uint16_t pit_divisor) {
  Machine m;
  Regs r;
  r.set_ax(static_cast<std::uint16_t>(mode));
  m.int86(0x10, r);
  // A fast timer whose handler (the BIOS's) costs time and shifts the polls' phase.
  m.out8(0x43, 0x36);
  m.out8(0x40, static_cast<std::uint8_t>(pit_divisor));
  m.out8(0x40, static_cast<std::uint8_t>(pit_divisor >> 8));
  m.spend(3333);  // off the whole microsecond
  PollRun run{poll_retraces(m, 12, port), 0};
  run.ticks = m.mem.read32(Memory::kTickCount);
  return run;
}

TEST(TimingPoll, SkippingAheadSeesWhatPollingSees) {
  for (int mode : {0x13, 0x12}) {
    for (std::uint16_t divisor : {std::uint16_t{0}, std::uint16_t{1000}, std::uint16_t{37}}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " divisor " << divisor);
      const PollRun plain = run_polls(false, mode, divisor);
      const PollRun skipping = run_polls(true, mode, divisor);
      EXPECT_EQ(skipping.ends, plain.ends);
      EXPECT_EQ(skipping.ticks, plain.ticks);
      EXPECT_GT(plain.ticks, 0u);
    }
  }
}

TEST_F(Timing, PollsSkipAheadWithFewReads) {
  sink.want = false;
  set_mode(0x13);
  run_retraces(m, 2);
  // Count the port reads of waiting for 70 retrace starts (about one virtual second).
  int reads = 0;
  auto read = [&] {
    ++reads;
    return inp(0x3DA);
  };
  const ns_t t0 = now();
  for (int i = 0; i < 70; ++i) {
    while (read() & 8) {}
    while (!(read() & 8)) {}
  }
  EXPECT_GT(now() - t0, 990 * kNsPerMs);
  EXPECT_LT(reads, 70 * 20);
}

}  // namespace
}  // namespace vpc::test
