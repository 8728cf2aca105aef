#include "tests/vpc/devices/vga/vga_fixture.h"

namespace vpc::test {
namespace {

using BiosVideo = VgaTest;

TEST_F(BiosVideo, ModeSetLoadsRegistersClearsMemoryLogsAndChargesTheClear) {
  m.log.enable(true);
  vga_fill(0, 0x55, 100);
  const ns_t t0 = now();
  set_mode(0x13);
  // 64 KB cleared at the VGA byte cost; the call itself is not charged.
  EXPECT_EQ(now() - t0, 65536 * m.costs.vga_byte);
  EXPECT_EQ(m.vga.seq(4), 0x0E);
  EXPECT_EQ(m.vga.crtc(0x09), 0x41);
  EXPECT_EQ(m.vga.plane_byte(1, 24), 0);
  // The standard 256-colour table: entry 1 dark blue, 31 white, 32 blue.
  EXPECT_EQ(m.vga.dac()[1 * 3 + 2], 0x2A);
  EXPECT_EQ(m.vga.dac()[31 * 3], 0x3F);
  EXPECT_EQ(m.vga.dac()[32 * 3 + 2], 0x3F);
  EXPECT_EQ(m.vga.dac()[40 * 3], 0x3F);  // red
  ASSERT_EQ(m.log.lines().size(), 1u);
  EXPECT_NE(m.log.lines()[0].find("\tmode\t13"), std::string::npos);

  set_mode(0x12);
  EXPECT_EQ(m.vga.attr(6), 0x14);
  EXPECT_EQ(m.vga.dac()[20 * 3], 0x2A);  // EGA table: entry 20 is brown
  EXPECT_EQ(m.vga.dac()[20 * 3 + 1], 0x15);
  set_mode(0x03);
  EXPECT_NE(m.log.lines()[2].find("\tmode\t3"), std::string::npos);
}

TEST_F(BiosVideo, ReadModeAndSelectPage) {
  Regs r;
  r.set_ah(0x0F);
  int86(0x10, r);
  EXPECT_EQ(r.al(), 0x03);  // text mode at power-on
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(r.bh(), 0);

  r = {};
  r.set_ax(0x0502);
  int86(0x10, r);
  EXPECT_EQ(m.vga.start_address(), 0x1000);  // page 2 at 8 KB, counted in words
  r = {};
  r.set_ah(0x0F);
  int86(0x10, r);
  EXPECT_EQ(r.bh(), 2);

  set_mode(0x13);
  r = {};
  r.set_ah(0x0F);
  int86(0x10, r);
  EXPECT_EQ(r.al(), 0x13);
  EXPECT_EQ(r.ah(), 40);
  EXPECT_EQ(r.bh(), 0);
  r = {};
  r.set_ax(0x0501);  // mode 13h has one page: ignored
  int86(0x10, r);
  EXPECT_EQ(m.vga.start_address(), 0);
}

TEST_F(BiosVideo, UnknownModeOrFunctionIsAFault) {
  Regs r;
  r.set_ax(0x0010);
  EXPECT_THROW(int86(0x10, r), Fault);
  r.set_ax(0x1000);
  EXPECT_THROW(int86(0x10, r), Fault);
}

TEST_F(BiosVideo, UnchainedFourHundredLineModeIsLoggedOncePerModeSet) {
  m.log.enable(true);
  auto build_rgb_mode = [] {
    outp(0x3C4, 4);
    outp(0x3C5, static_cast<std::uint8_t>((inp(0x3C5) & ~0x38) | 0x04));
    outpw(0x3C4, 0x0F02);
    outpw(0x3D4, 0x0009);
    outp(0x3D4, 0x14);
    outp(0x3D5, static_cast<std::uint8_t>(inp(0x3D5) & ~0x40));
    outp(0x3D4, 0x17);
    outp(0x3D5, static_cast<std::uint8_t>(inp(0x3D5) | 0x40));
  };
  set_mode(0x13);
  build_rgb_mode();
  build_rgb_mode();
  // The unchained 200-line mode (rows still doubled) is not the RGB mode.
  set_mode(0x13);
  outpw(0x3D4, 0x0014);
  outpw(0x3D4, 0xE317);
  outpw(0x3C4, 0x0604);
  set_mode(0x13);
  build_rgb_mode();
  std::vector<std::string> modes;
  for (const std::string& l : m.log.lines()) modes.push_back(l.substr(l.find('\t') + 1));
  EXPECT_EQ(modes, (std::vector<std::string>{"mode\t13", "mode\trgb", "mode\t13", "mode\t13",
                                             "mode\trgb"}));
}

}  // namespace
}  // namespace vpc::test
