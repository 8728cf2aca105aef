// Scan-out following the beam: each row of a frame shows video memory, the DAC and the
// overscan colour as they stood when the beam began it, in the 256-colour, 16-colour and text
// modes; page flips take effect at the retrace; block writes race the beam piece by piece.
#include <cmath>
#include <functional>
#include <vector>

#include "tests/vpc/devices/vga/vga_fixture.h"

namespace vpc::test {
namespace {

struct Beam : VgaTest {
  ns_t frame_start = 0;
  int to_display = 37;  // lines from the retrace start to the first displayed line

  // Waits for the next retrace start and returns the number of the frame it begins.
  std::uint64_t begin_frame() {
    const std::uint64_t c = m.vga.retrace_count();
    while (m.vga.retrace_count() == c) idle();
    frame_start = now();
    return c;
  }
  // The time at which display line `line` of the current frame begins.
  ns_t line_time(double line) const {
    const double line_ns =
        static_cast<double>(m.vga.frame_period_num()) / m.vga.frame_period_den() / m.vga.total_lines();
    return frame_start + static_cast<ns_t>(std::ceil((to_display + line) * line_ns));
  }
  // Runs to a little after display line `line` of the current frame has begun.
  void to_line(int line) {
    ASSERT_LE(now(), line_time(line));
    m.spend(line_time(line) + 20 - now());
  }
  const Frame& frame(std::uint64_t number) {
    while (sink.frames.empty() || sink.frames.back().number < number) idle();
    for (const Frame& f : sink.frames)
      if (f.number == number) return f;
    ADD_FAILURE() << "frame " << number << " was not captured";
    return sink.frames.back();
  }
  // The colour that pixel value v shows: through the attribute palette in the 16-colour and
  // text modes, straight to the DAC in mode 13h.
  std::array<std::uint8_t, 3> colour_of(int v) const {
    const int e = (m.vga.attr(0x10) & 0x40) ? v : m.vga.attr(v) & 0x3F;
    return rgb8(m.vga.dac()[e * 3], m.vga.dac()[e * 3 + 1], m.vga.dac()[e * 3 + 2]);
  }
};

// A mode, and how a test paints one of its units (a pixel row, or a text row) in one colour.
struct ModeCase {
  const char* name;
  std::uint8_t mode;
  int to_display;
  int units;       // pixel rows or text rows
  int unit_lines;  // display lines a unit
  int row_lines;   // display lines a frame row (mode 13h shows each row twice; the frame has it once)
  std::function<void(int unit, int v)> paint;
};

void paint_13h(int unit, int v) { vga_fill(static_cast<std::uint32_t>(unit * 320), static_cast<std::uint8_t>(v), 320); }
void paint_12h(int unit, int v) {
  // Write mode 0 through the map mask: the planes of v get all ones, the others zeros.
  const auto at = static_cast<std::uint32_t>(unit * 80);
  outpw(0x3C4, 0x0F02);
  vga_fill(at, 0x00, 80);
  outpw(0x3C4, static_cast<std::uint16_t>(0x02 | v << 8));
  vga_fill(at, 0xFF, 80);
  outpw(0x3C4, 0x0F02);
}
void paint_text(int unit, int v) {
  // Blank cells with background v.
  std::uint8_t cells[160];
  for (int c = 0; c < 80; ++c) cells[2 * c] = ' ', cells[2 * c + 1] = static_cast<std::uint8_t>(v << 4);
  vga_write_block(0x18000 + static_cast<std::uint32_t>(unit * 160), cells, sizeof cells);
}

const ModeCase kModes[] = {{"13h", 0x13, 37, 200, 2, 2, paint_13h},
                           {"12h", 0x12, 35, 480, 1, 1, paint_12h},
                           {"03h", 0x03, 37, 25, 16, 1, paint_text}};

void start_mode(Beam& t, const ModeCase& c) {
  t.set_mode(c.mode);
  t.to_display = c.to_display;
  for (int u = 0; u < c.units; ++u) c.paint(u, 1);
  // New timing takes effect at a retrace start.
  t.begin_frame();
  t.begin_frame();
}

TEST_F(Beam, ARowWrittenAboveTheBeamShowsInThisRefreshOneItHasPassedInTheNext) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.name);
    start_mode(*this, c);
    const int beam_unit = c.units / 2;
    const int below = c.units * 3 / 4, above = c.units / 4;
    const std::uint64_t n = begin_frame();
    to_line(beam_unit * c.unit_lines + 1);  // the beam is in the unit's lines
    c.paint(below, 2);
    c.paint(beam_unit, 2);  // begun: shows in the next refresh
    c.paint(above, 3);
    const auto row_of = [&c](int unit) { return unit * c.unit_lines / c.row_lines; };
    const Frame& now_frame = frame(n);
    EXPECT_EQ(pixel(now_frame, 5, row_of(below)), colour_of(2));
    EXPECT_EQ(pixel(now_frame, 5, row_of(beam_unit)), colour_of(1));
    EXPECT_EQ(pixel(now_frame, 5, row_of(above)), colour_of(1));
    EXPECT_EQ(pixel(now_frame, 5, row_of(below) - 1), colour_of(1));
    const Frame& next = frame(n + 1);
    EXPECT_EQ(pixel(next, 5, row_of(below)), colour_of(2));
    EXPECT_EQ(pixel(next, 5, row_of(beam_unit)), colour_of(2));
    EXPECT_EQ(pixel(next, 5, row_of(above)), colour_of(3));
  }
}

TEST_F(Beam, ADacEntryAndTheOverscanChangedMidDisplayShowOldAboveTheBeamAndNewBelow) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.name);
    start_mode(*this, c);
    const int entry = (m.vga.attr(0x10) & 0x40) ? 1 : m.vga.attr(1) & 0x3F;
    set_dac(entry, 10, 20, 30);
    set_dac(6, 1, 2, 3);  // the overscan colour first, then 7
    set_dac(7, 4, 5, 6);
    (void)inp(0x3DA);
    outp(0x3C0, 0x31);
    outp(0x3C0, 6);
    const std::uint64_t n = begin_frame();
    const int beam_line = c.units * c.unit_lines / 3 + 1;
    to_line(beam_line);
    set_dac(entry, 50, 40, 30);
    (void)inp(0x3DA);
    outp(0x3C0, 0x31);
    outp(0x3C0, 7);
    const Frame& f = frame(n);
    ASSERT_EQ(f.border.size(), static_cast<std::size_t>(f.height));
    for (int row = 0; row < f.height; ++row) {
      const bool before = row * c.row_lines <= beam_line;  // the rows the beam has begun
      ASSERT_EQ(pixel(f, 30, row), before ? rgb8(10, 20, 30) : rgb8(50, 40, 30)) << "row " << row;
      ASSERT_EQ(f.border[static_cast<std::size_t>(row)], before ? rgb8(1, 2, 3) : rgb8(4, 5, 6)) << "row " << row;
    }
    const Frame& next = frame(n + 1);
    EXPECT_EQ(pixel(next, 30, 0), rgb8(50, 40, 30));
    EXPECT_EQ(next.border.front(), rgb8(4, 5, 6));
  }
}

// The unchained 320x400 mode with two pages, 32000 bytes apart.
void unchained_400_lines(Beam& t) {
  t.set_mode(0x13);
  outpw(0x3C4, 0x0604);
  outpw(0x3D4, 0x0009);
  outpw(0x3D4, 0x0014);
  outpw(0x3D4, 0xE317);
  outpw(0x3C4, 0x0F02);
  t.begin_frame();
}

TEST_F(Beam, APageFlipWithoutRetraceWaitShowsTheWritesBelowTheBeamThenTheOtherPage) {
  unchained_400_lines(*this);
  for (const ns_t cost : {ns_t{40}, ns_t{125}}) {
    SCOPED_TRACE(cost);
    m.costs.vga_byte = cost;
    vga_fill(0, 1, 32000);      // page 0, on show
    vga_fill(32000, 2, 32000);  // page 1
    begin_frame();
    const std::uint64_t n = begin_frame();
    to_line(100);
    outpw(0x3D4, 0x7D0C);  // page 1 from the next retrace
    outpw(0x3D4, 0x000D);
    EXPECT_EQ(m.vga.beam_row(), 101);
    // The program draws page 0 again from the top, a row at a time: it soon overtakes the
    // beam, which is still showing page 0.
    std::vector<ns_t> written;
    for (int row = 0; row < 400; ++row) {
      written.push_back(now());
      vga_fill(static_cast<std::uint32_t>(80 * row), 3, 80);
    }
    const Frame& f = frame(n);
    int first_new = -1;
    for (int row = 0; row < 400; ++row) {
      const bool is_new = written[static_cast<std::size_t>(row)] < line_time(row);
      if (is_new && first_new < 0) first_new = row;
      ASSERT_EQ(pixel(f, 7, row), colour_of(is_new ? 3 : 1)) << "row " << row;
    }
    // Old above the point where the writes overtook the beam, new below it.
    EXPECT_GT(first_new, 101);
    EXPECT_LT(first_new, 200);
    for (int row = first_new; row < 400; ++row) ASSERT_EQ(pixel(f, 0, row), colour_of(3)) << "row " << row;
    const Frame& next = frame(n + 1);
    for (int row = 0; row < 400; ++row) ASSERT_EQ(pixel(next, 7, row), colour_of(2)) << "row " << row;
    outpw(0x3D4, 0x000C);  // back to page 0
    begin_frame();
  }
}

// A 64000-byte copy started as the beam begins the first displayed line: each piece lands
// when its time begins, so a row shows the new picture when its last piece landed before the
// beam began it, and the old one when its first piece landed after. A copy faster than the
// beam stays ahead of it to the bottom; a slower one is overtaken near the top.
TEST_F(Beam, ABlockCopyRacesTheBeam) {
  const struct {
    ns_t cost;
    bool ahead_to_the_bottom;
  } cases[] = {{40, true}, {125, true}, {250, false}, {400, false}};
  std::vector<std::uint8_t> picture(64000, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cost);
    set_mode(0x13);
    begin_frame();
    m.costs.vga_byte = c.cost;
    const std::uint64_t n = begin_frame();
    const ns_t t0 = line_time(0) + 20;
    m.spend(t0 - now());
    vga_write_block(0, picture.data(), 64000);
    EXPECT_EQ(now() - t0, 64000 * c.cost);
    const auto landed = [&](int byte) { return t0 + (byte / ns_t{kVgaPieceBytes}) * kVgaPieceBytes * c.cost; };
    const Frame& f = frame(n);
    int checked = 0, new_rows = 0;
    for (int row = 0; row < 200; ++row) {
      const ns_t begins = line_time(2 * row);
      if (landed(320 * row + 319) < begins) {
        ASSERT_EQ(pixel(f, 0, row), colour_of(2)) << "row " << row;
        ASSERT_EQ(pixel(f, 319, row), colour_of(2)) << "row " << row;
        ++checked, ++new_rows;
      } else if (landed(320 * row) > begins) {
        ASSERT_EQ(pixel(f, 0, row), colour_of(0)) << "row " << row;
        ASSERT_EQ(pixel(f, 319, row), colour_of(0)) << "row " << row;
        ++checked;
      }
    }
    EXPECT_GE(checked, 190);
    EXPECT_GT(new_rows, 0);
    EXPECT_EQ(pixel(f, 0, 0), colour_of(0));  // begun as the copy started
    EXPECT_EQ(pixel(f, 0, 199), colour_of(c.ahead_to_the_bottom ? 2 : 0));
    EXPECT_EQ(pixel(frame(n + 1), 0, 199), colour_of(2));
  }
}

// Frames nobody wants are not drawn, and a change while one is not drawn still shows in the
// next one that is: a run that captures every third frame gets the same pictures as one that
// captures them all, through writes, palette changes and page flips in and out of the display.
std::vector<Frame> run_script(int every) {
  Machine m;
  struct EveryNth : FrameSink {
    int every;
    std::vector<Frame> kept;
    bool wants(std::uint64_t number) override { return number % static_cast<std::uint64_t>(every) == 0; }
    void frame(const Frame& f) override { kept.push_back(f); }
  } sink;
  sink.every = every;
  m.vga.set_frame_sink(&sink);
  Regs r;
  r.set_ax(0x13);
  m.int86(0x10, r);
  for (int step = 0; step < 60; ++step) {
    // Somewhere in the frame (display, blanking), a row, a palette entry or the start address.
    m.spend(3100 * kNsPerUs * ((step % 7) + 1));
    vga_fill(static_cast<std::uint32_t>(320 * ((step * 37) % 200)), static_cast<std::uint8_t>(step + 1), 640);
    if (step % 3 == 0) {
      m.out8(0x3C8, static_cast<std::uint8_t>(step % 7 + 1));
      for (int c = 0; c < 3; ++c) m.out8(0x3C9, static_cast<std::uint8_t>(step * (c + 3)));
    }
    if (step % 4 == 1) m.out16(0x3D4, static_cast<std::uint16_t>(0x0D | ((step % 8) * 80) << 8));
  }
  m.vga.set_frame_sink(nullptr);
  return sink.kept;
}

TEST(BeamFrames, AFramesPictureDoesNotDependOnWhichOtherFramesWereWanted) {
  const std::vector<Frame> all = run_script(1), thirds = run_script(3);
  ASSERT_GT(thirds.size(), 10u);
  std::size_t compared = 0;
  for (const Frame& f : thirds) {
    for (const Frame& g : all) {
      if (g.number != f.number) continue;
      EXPECT_EQ(f.rgb, g.rgb) << "frame " << f.number;
      EXPECT_EQ(f.border, g.border) << "frame " << f.number;
      ++compared;
    }
  }
  EXPECT_EQ(compared, thirds.size());
  // The script changes the picture in most frames.
  std::size_t changed = 0;
  for (std::size_t i = 1; i < all.size(); ++i) changed += all[i].rgb != all[i - 1].rgb;
  EXPECT_GT(changed, all.size() / 2);
}

}  // namespace
}  // namespace vpc::test
