#include <bit>

#include "tests/vpc/devices/vga/vga_fixture.h"
#include "vpc/devices/vga/font.h"

namespace vpc::test {
namespace {

using Scanout = VgaTest;

// A few pixels with distinct colours, the same in every mode.
struct Dot {
  int x, y, colour;
};
constexpr Dot kDots[] = {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {4, 0, 5}, {319, 0, 6},
                         {7, 1, 7}, {160, 100, 9}, {5, 199, 10}, {318, 199, 15}};

// Colour c in DAC entry c, or in the entry that mode 12h's attribute palette maps it to.
std::array<std::uint8_t, 3> colour(int c) { return VgaTest::rgb8(c * 4, 63 - c * 4, (c * 9) & 63); }
void load_test_dac(VgaTest& t, bool planar = false) {
  for (int c = 0; c < 16; ++c)
    t.set_dac(planar ? t.m.vga.attr(c) : c, c * 4, 63 - c * 4, (c * 9) & 63);
}

void expect_dots(const Frame& f, int row_scale) {
  for (const Dot& d : kDots) {
    EXPECT_EQ(VgaTest::pixel(f, d.x, d.y * row_scale), colour(d.colour)) << d.x << "," << d.y;
  }
  // Pixels that were not written show colour 0.
  EXPECT_EQ(VgaTest::pixel(f, 8, 0), colour(0));
  EXPECT_EQ(VgaTest::pixel(f, 1, 1), colour(0));
}

TEST_F(Scanout, Mode13hChainFour) {
  set_mode(0x13);
  load_test_dac(*this);
  for (const Dot& d : kDots) vga_write8(static_cast<std::uint32_t>(d.y * 320 + d.x), static_cast<std::uint8_t>(d.colour));
  const Frame& f = next_frame();
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  expect_dots(f, 1);
  // In chain-4 the byte lies in plane x mod 4 at address x & ~3.
  EXPECT_EQ(m.vga.plane_byte(3, 0), 4);
  EXPECT_EQ(m.vga.plane_byte(1, 4), 0);
  EXPECT_EQ(m.vga.plane_byte(0, 4), 5);
}

// Writes the dots into an unchained screen: pixel x of row y in plane x mod 4 at 80 y + x / 4.
void write_unchained(int row_scale) {
  for (const Dot& d : kDots) {
    outpw(0x3C4, static_cast<std::uint16_t>(0x02 | (0x100 << (d.x & 3))));
    vga_write8(static_cast<std::uint32_t>(80 * d.y * row_scale + d.x / 4), static_cast<std::uint8_t>(d.colour));
  }
}

TEST_F(Scanout, Unchained200And400Lines) {
  set_mode(0x13);
  load_test_dac(*this);
  // The 200-line unchained mode: byte addressing, rows still doubled.
  outpw(0x3D4, 0x0014);
  outpw(0x3D4, 0xE317);
  outpw(0x3C4, 0x0604);
  outpw(0x3C4, 0x0F02);
  vga_fill(0, 0, 0x10000);
  write_unchained(1);
  const Frame& f200 = next_frame();
  ASSERT_EQ(f200.width, 320);
  ASSERT_EQ(f200.height, 200);
  expect_dots(f200, 1);

  // Every line once: 400 rows of 80 bytes.
  outpw(0x3D4, 0x0009);
  vga_fill(0, 0, 0x10000);
  write_unchained(2);
  const Frame& f400 = next_frame();
  ASSERT_EQ(f400.width, 320);
  ASSERT_EQ(f400.height, 400);
  expect_dots(f400, 2);
}

TEST_F(Scanout, Mode12hWriteModeTwoOverLatches) {
  set_mode(0x12);
  load_test_dac(*this, true);
  outpw(0x3CE, 0x0205);  // write mode 2
  for (const Dot& d : kDots) {
    // Pixels of the 320-wide pattern at 640x480: same x, same y.
    const std::uint32_t off = static_cast<std::uint32_t>(80 * d.y + d.x / 8);
    outpw(0x3CE, static_cast<std::uint16_t>(0x08 | (0x8000 >> (d.x & 7))));
    (void)vga_read8(off);  // loads the latches with the byte's other pixels
    vga_write8(off, static_cast<std::uint8_t>(0xF0 | d.colour));  // only the low 4 bits count
  }
  const Frame& f = next_frame();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);
  expect_dots(f, 1);
  // Pixels 0-4 share one byte: plane 0 holds bit 0 of each colour, leftmost pixel in bit 7.
  EXPECT_EQ(m.vga.plane_byte(0, 0), 0b10101000);
  EXPECT_EQ(m.vga.plane_byte(2, 0), 0b00011000);
}

TEST_F(Scanout, StartAddressUnitAndLineDoubling) {
  set_mode(0x13);
  load_test_dac(*this);
  // Row 4 of mode 13h holds colour 1, row 200 (after the visible screen) colour 2.
  vga_fill(4 * 320, 1, 320);
  vga_fill(200 * 320, 2, 320);
  // In mode 13h the start address counts 4-byte units: 320 moves the picture 4 rows up.
  outpw(0x3D4, 0x010C);
  outpw(0x3D4, 0x400D);
  // The address takes effect at the next retrace start, not before.
  EXPECT_EQ(m.vga.latched_start(), 0);
  const Frame& f = next_frame();
  EXPECT_EQ(m.vga.latched_start(), 320);
  EXPECT_EQ(pixel(f, 10, 0), colour(1));
  EXPECT_EQ(pixel(f, 319, 196), colour(2));
  EXPECT_EQ(pixel(f, 10, 195), colour(0));
  EXPECT_EQ(pixel(f, 10, 199), colour(0));

  // Byte addressing without line doubling (the 400-line unchained mode): 32000 is line 400.
  outpw(0x3C4, 0x0604);
  outpw(0x3D4, 0x0009);
  outpw(0x3D4, 0x0014);
  outpw(0x3D4, 0xE317);
  outpw(0x3C4, 0x0F02);
  vga_fill(0, 0, 0x10000);
  vga_fill(32000 + 80 * 3, 3, 80);
  outpw(0x3D4, 0x7D0C);  // 7D00h = 32000
  outpw(0x3D4, 0x000D);
  const Frame& g = next_frame();
  EXPECT_EQ(g.height, 400);
  EXPECT_EQ(pixel(g, 0, 3), colour(3));
  EXPECT_EQ(pixel(g, 319, 3), colour(3));
  EXPECT_EQ(pixel(g, 0, 2), colour(0));
}

TEST_F(Scanout, NothingChangedReusesThePicture) {
  set_mode(0x13);
  vga_write8(0, 15);
  const Frame first = next_frame();
  const Frame& second = next_frame();
  EXPECT_EQ(second.number, first.number + 1);
  EXPECT_EQ(second.rgb, first.rgb);
  set_dac(15, 0, 0, 0);
  EXPECT_EQ(pixel(next_frame(), 0, 0), rgb8(0, 0, 0));
  // Frames nobody wants are not passed on, but retraces still count.
  sink.want = false;
  const std::uint64_t before = m.vga.retrace_count();
  const std::size_t kept = sink.frames.size();
  for (int i = 0; i < 3; ++i) {
    const std::uint64_t n = m.vga.retrace_count();
    while (m.vga.retrace_count() == n) idle();
  }
  EXPECT_EQ(m.vga.retrace_count(), before + 3);
  EXPECT_EQ(sink.frames.size(), kept);
}

// Text mode: 80x25 cells of 9x16 dots. Each dot of a cell is the foreground colour where the
// font's glyph has it, the background elsewhere; the ninth column repeats the eighth only for
// the line-drawing characters; blinking characters lose their foreground every other 16
// frames; the cursor covers lines 13-14 of its cell and blinks every 8 frames.
TEST_F(Scanout, TextModeCellsFontBlinkAndCursor) {
  struct Cell {
    int row, col;
    std::uint8_t code, attr;
  };
  const Cell cells[] = {{0, 0, 'A', 0x1E}, {2, 5, 0xC4, 0x07}, {2, 6, 0xDB, 0x4F},
                        {24, 79, 'g', 0x70}, {10, 40, '*', 0x8C}};
  for (const Cell& c : cells) {
    const std::uint32_t at = 0x18000 + static_cast<std::uint32_t>((c.row * 80 + c.col) * 2);
    vga_write8(at, c.code);
    vga_write8(at + 1, c.attr);
  }
  // Cursor at row 3, column 1.
  outpw(0x3D4, 0x000E);
  outpw(0x3D4, 0xF10F);
  auto colour_of = [this](int v) {
    const int e = m.vga.attr(v) & 0x3F;
    return rgb8(m.vga.dac()[e * 3], m.vga.dac()[e * 3 + 1], m.vga.dac()[e * 3 + 2]);
  };
  // Frames 16 (blink off, cursor on) and 40 (blink on, cursor off) of the 32-frame cycle.
  for (const std::uint64_t number : {16u, 40u}) {
    while (sink.frames.empty() || sink.frames.back().number < number) idle();
    const Frame& f = sink.frames.back();
    ASSERT_EQ(f.width, 720);
    ASSERT_EQ(f.height, 400);
    const bool blink_on = number == 40;
    for (const Cell& c : cells) {
      for (int y = 0; y < 16; ++y) {
        const std::uint8_t bits = kCp437Font8x16[c.code * 16u + static_cast<unsigned>(y)];
        for (int x = 0; x < 9; ++x) {
          bool on = x < 8 ? (bits >> (7 - x)) & 1 : (c.code >= 0xC0 && c.code <= 0xDF && (bits & 1));
          if ((c.attr & 0x80) && !blink_on) on = false;
          const int v = on ? c.attr & 0x0F : (c.attr >> 4) & 0x07;
          ASSERT_EQ(pixel(f, c.col * 9 + x, c.row * 16 + y), colour_of(v))
              << "cell " << c.row << "," << c.col << " dot " << x << "," << y << " frame " << number;
        }
      }
    }
    // The cursor in grey (attribute 07h of the blank cell), only on lines 13 and 14.
    const int cx = 1 * 9 + 4;
    EXPECT_EQ(pixel(f, cx, 3 * 16 + 12), colour_of(0));
    EXPECT_EQ(pixel(f, cx, 3 * 16 + 13), colour_of(number == 16 ? 7 : 0));
    EXPECT_EQ(pixel(f, cx, 3 * 16 + 14), colour_of(number == 16 ? 7 : 0));
    EXPECT_EQ(pixel(f, cx, 3 * 16 + 15), colour_of(0));
  }
  // The glyphs are the font's: 'A' has dots, the blank none, the full block all.
  int dots = 0;
  for (int y = 0; y < 16; ++y) dots += std::popcount(kCp437Font8x16['A' * 16 + y]);
  EXPECT_GT(dots, 20);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(kCp437Font8x16[' ' * 16 + y], 0);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(kCp437Font8x16[0xDB * 16 + y], 0xFF);
}

// A palette rewritten in the vertical blanking (769 port writes from 100 us before the retrace
// start, as a flash restore does) shows in neither captured frame half done: the frame before
// has the old colours only, the frame after the new ones only.
TEST_F(Scanout, PaletteWrittenInBlankingNeverShowsHalfDone) {
  set_mode(0x13);
  for (std::uint32_t y = 0; y < 200; ++y)
    for (std::uint32_t x = 0; x < 320; ++x) vga_write8(y * 320 + x, static_cast<std::uint8_t>(x + y));
  outp(0x3C8, 0);
  for (int i = 0; i < 768; ++i) outp(0x3C9, 63);
  const Frame before = next_frame();
  // 100 us before the next retrace start.
  m.spend(m.vga.next_retrace() - 100 * kNsPerUs - m.now());
  const ns_t retrace = m.vga.next_retrace();
  outp(0x3C8, 0);
  for (int i = 0; i < 768; ++i) outp(0x3C9, static_cast<std::uint8_t>(i % 3 == 0 ? 20 : 5));
  ASSERT_GT(m.now(), retrace);
  while (sink.frames.back().number == before.number) idle();
  const Frame& after = sink.frames.back();
  ASSERT_EQ(after.number, before.number + 1);
  // Captured at the end of the active display: 12 lines before the retrace start in mode 13h.
  EXPECT_EQ(before.time, retrace - (12 * 800 * 1000000000LL + 25174999) / 25175000);
  EXPECT_EQ(before.period_num * 1.0 / before.period_den, 449 * 800 * 1e9 / 25175000);
  const Frame& flash = before;
  for (const Frame* f : {&flash, &after}) {
    const auto first = pixel(*f, 0, 0);
    EXPECT_EQ(first, f == &flash ? rgb8(63, 63, 63) : rgb8(20, 5, 5));
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(*f, x, y), first) << "frame " << f->number << " at " << x << "," << y;
  }
}

TEST_F(Scanout, DacKeepsSixBitsAndAdvancesAfterThreeValues) {
  outp(0x3C8, 10);
  for (int v : {240, 1, 2, 255, 64, 63}) outp(0x3C9, static_cast<std::uint8_t>(v));
  outp(0x3C7, 10);
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(inp(0x3C9));
  EXPECT_EQ(got, (std::vector<int>{48, 1, 2, 63, 0, 63}));
  EXPECT_EQ(inp(0x3C8), 12);
  // An unfinished triple changes nothing yet.
  outp(0x3C8, 5);
  outp(0x3C9, 9);
  EXPECT_EQ(m.vga.dac()[15], 0x2A);
}

TEST_F(Scanout, AttributeFlipFlopAndOverscan) {
  set_mode(0x13);
  set_dac(4, 10, 20, 30);
  // Leave the flip-flop at "data" by writing one index, then reset it by reading 3DAh.
  outp(0x3C0, 0x31);
  (void)inp(0x3DA);
  outp(0x3C0, 0x31);  // index 11h with the palette-source bit
  outp(0x3C0, 4);     // data
  EXPECT_EQ(m.vga.attr(0x11), 4);
  EXPECT_EQ(inp(0x3C0), 0x31);
  EXPECT_EQ(next_frame().border.at(0), rgb8(10, 20, 30));
  // Without the palette-source bit the picture is blanked.
  vga_write8(0, 4);
  (void)inp(0x3DA);
  outp(0x3C0, 0x11);
  EXPECT_EQ(pixel(next_frame(), 0, 0), rgb8(0, 0, 0));
  outp(0x3C0, 0x04);  // data write to 11h
  outp(0x3C0, 0x20);  // index again, source bit set
  EXPECT_EQ(pixel(next_frame(), 0, 0), rgb8(10, 20, 30));
}

}  // namespace
}  // namespace vpc::test
