// The RGB scan-line display: the mode's registers and its log line, the palette and page
// state after init, the line layout of one pixel in each kind of video plane, the page flips,
// and the Q15 sine table.
#include "xmshow/scenes/rgb_display.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/xmshow/scenes/rgb_fixture.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"

namespace {

using namespace xmshow;
using rgb_test::RgbFixture;

TEST(Q15Sine, QuarterTurnsAndRoundedValuesWithTheCosineAQuarterFurther) {
  const struct {
    int k, value;
  } cases[] = {{0, 0}, {64, 23170}, {128, 32767}, {256, 0}, {384, -32767}, {448, -23170}, {512, 0}, {639, 32765}};
  for (const auto& c : cases) EXPECT_EQ(q15_sine_table[static_cast<std::size_t>(c.k)], c.value) << c.k;
  for (int a = 0; a < 512; ++a)  // cos a = sin(a + 128): the table's tail repeats its head
    EXPECT_EQ(q15_sine_table[static_cast<std::size_t>(a + 128)], q15_sine_table[static_cast<std::size_t>((a + 128) % 512)]);
}

using RgbDisplay = RgbFixture;

TEST_F(RgbDisplay, InitSetsTheUnchained400LineModeTheRampsAndThePageState) {
  // Leave something in video memory and the planes, and a page state, for init to clear.
  vpc::vga_fill(0, 0x5A, 0x10000);
  fill_planes(9);
  rgb_pages = {1, 0, 32000};
  init_rgb_display();

  const vpc::Vga& vga = machine.vga;
  EXPECT_EQ(vga.seq(4) & 0x0C, 0x04);  // chain-4 off, odd/even off
  EXPECT_EQ(vga.seq(2) & 0x0F, 0x0F);
  EXPECT_EQ(vga.crtc(0x09), 0x00);
  EXPECT_EQ(vga.crtc(0x14) & 0x40, 0);
  EXPECT_EQ(vga.crtc(0x17) & 0x40, 0x40);
  int rgb_lines = 0;
  for (const std::string& line : machine.log.lines()) rgb_lines += line.find("\tmode\trgb") != std::string::npos;
  EXPECT_EQ(rgb_lines, 1);
  vpc::Frame f;
  machine.vga.render(f);
  EXPECT_EQ(f.width, 320);
  EXPECT_EQ(f.height, 400);
  for (int p = 0; p < 4; ++p)
    for (std::uint32_t a = 0; a < 0x10000; a += 97) ASSERT_EQ(vga.plane_byte(p, a), 0) << p << " " << a;

  for (int k = 0; k < 256; ++k) {
    std::array<int, 3> want = {0, 0, 0};
    if (k < 64) want = {k, 0, 0};
    else if (k < 128) want = {0, k - 64, 0};
    else if (k < 192) want = {0, 0, k - 128};
    else if (k == 254) want = {63, 0, 0};
    else if (k == 255) want = {63, 63, 63};
    else continue;  // not drawn with
    for (int c = 0; c < 3; ++c) EXPECT_EQ(vga.dac()[static_cast<std::size_t>(3 * k + c)], want[c]) << k;
  }
  for (int c = 0; c < 3; ++c) {
    const auto plane = rgb_plane(c);
    EXPECT_EQ(std::count(plane.begin(), plane.end(), 0), kRgbPlaneBytes) << c;
  }
  EXPECT_EQ(rgb_pages.toggle, 0);
  EXPECT_EQ(rgb_pages.draw_page, 32000);
  EXPECT_EQ(rgb_pages.shown_page, 0);
}

TEST_F(RgbDisplay, APixelBecomesRedGreenAndBlueLinesWithTheOddPlanesOneLineLower) {
  init_rgb_display();
  // Row 5: x 8 in video plane 0, x 9 in plane 1, x 10 in plane 2, x 11 in plane 3.
  const struct {
    int x, first_line;
  } cases[] = {{8, 15}, {9, 16}, {10, 15}, {11, 16}};
  for (const auto& c : cases) {
    plane(kRgbRed, c.x, 5) = 17;
    plane(kRgbGreen, c.x, 5) = 33;
    plane(kRgbBlue, c.x, 5) = 63;
  }
  plane(kRgbRed, 12, 133) = 40;  // below the shown rows
  present_rgb();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(screen(32000, c.first_line, c.x), 17);
    EXPECT_EQ(screen(32000, c.first_line + 1, c.x), 33 + 64);
    EXPECT_EQ(screen(32000, c.first_line + 2, c.x), 63 + 128);
    EXPECT_EQ(screen(32000, c.first_line - 1, c.x), 128);                              // row 4's blue
    EXPECT_EQ(screen(32000, c.first_line + 3, c.x), 0);                              // row 6's red
    EXPECT_EQ(screen(0, c.first_line, c.x), 0);                                      // the other page
  }
  // Row 132 of an odd plane ends on line 399; nothing of row 133 reaches the page.
  EXPECT_EQ(screen(32000, 399, 13), 128);
  EXPECT_EQ(screen(32000, 399, 12), 0);
  for (int line = 396; line < 400; ++line) EXPECT_NE(screen(32000, line, 12), 40) << line;

  // present_rgb_front writes page 0 whatever the page state says.
  present_rgb_front();
  EXPECT_EQ(screen(0, 17, 9), 33 + 64);
  // And the scan-out shows it as the DAC's ramps: page 0 is on show after init.
  vpc::Frame f;
  machine.vga.render(f);
  const auto pixel = [&](int x, int line) {
    const std::size_t i = 3 * static_cast<std::size_t>(320 * line + x);
    return std::array<int, 3>{f.rgb[i], f.rgb[i + 1], f.rgb[i + 2]};
  };
  EXPECT_EQ(pixel(9, 16), (std::array<int, 3>{69, 0, 0}));   // red 17 in 8 bits
  EXPECT_EQ(pixel(9, 17), (std::array<int, 3>{0, 134, 0}));  // green 33
  EXPECT_EQ(pixel(9, 18), (std::array<int, 3>{0, 0, 255}));  // blue 63
}

TEST_F(RgbDisplay, FlipsShowPageZeroFirstThenAlternate) {
  init_rgb_display();
  const struct {
    std::uint16_t shown, draw;
  } flips[] = {{0, 32000}, {32000, 0}, {0, 32000}, {32000, 0}};
  for (const auto& want : flips) {
    flip_rgb_pages();
    EXPECT_EQ(rgb_pages.shown_page, want.shown);
    EXPECT_EQ(rgb_pages.draw_page, want.draw);
    EXPECT_EQ(machine.vga.start_address(), want.shown);
  }
  // present_rgb follows the draw page.
  plane(kRgbRed, 0, 0) = 5;
  present_rgb();
  EXPECT_EQ(screen(0, 0, 0), 5);
  EXPECT_EQ(screen(32000, 0, 0), 0);
}

}  // namespace
