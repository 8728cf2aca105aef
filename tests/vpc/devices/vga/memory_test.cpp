#include "tests/vpc/devices/vga/vga_fixture.h"

namespace vpc::test {
namespace {

using VgaMemory = VgaTest;

std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = 12345;
  for (auto& b : v) b = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16);
  return v;
}

TEST_F(VgaMemory, BlockCopyFillAndBytesAgreeInEveryPath) {
  set_mode(0x13);
  const auto src = pattern(1000);
  const ns_t t0 = now();
  vga_write_block(100, src.data(), 1000);  // chain-4, all planes: the direct path
  EXPECT_EQ(now() - t0, 1000 * m.costs.vga_byte);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(m.vga.plane_byte((100 + i) & 3, (100 + i) & ~3u), src[i]) << i;
  }
  std::vector<std::uint8_t> back(1000);
  vga_read_block(back.data(), 100, 1000);
  EXPECT_EQ(back, src);
  // The same through a map mask of planes 0 and 2: the general path keeps planes 1 and 3.
  outpw(0x3C4, 0x0502);
  vga_fill(100, 0xEE, 8);
  EXPECT_EQ(vga_read8(100), 0xEE);  // plane 0
  EXPECT_EQ(vga_read8(101), src[1]);
  EXPECT_EQ(vga_read8(102), 0xEE);
  EXPECT_EQ(vga_read32(104), 0xEEu << 16 | src[5] << 8 | 0xEEu | static_cast<std::uint32_t>(src[7]) << 24);
  // Outside the 64 KB window of mode 13h nothing is written and reads give FFh.
  vga_write8(0x18000, 1);
  EXPECT_EQ(vga_read8(0x18000), 0xFF);
  EXPECT_THROW(vga_write_block(0x1FFF0, src.data(), 17), Fault);
  EXPECT_THROW(vga_read8(0x20000), Fault);

  // Unchained (chain-4 and odd/even off): each byte to the map mask's planes at its address,
  // the same through the block path and byte by byte; the other planes keep what they had.
  outpw(0x3C4, 0x0604);
  outpw(0x3C4, 0x0A02);  // planes 1 and 3
  vga_write_block(0x9000, src.data(), 1000);
  vga_fill(0xA000, 0x3C, 500);
  for (std::uint32_t i = 0; i < 1000; ++i) vga_write8(0xB000 + i, src[i]);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    for (int p : {1, 3}) {
      ASSERT_EQ(m.vga.plane_byte(p, 0x9000 + i), src[i]) << i;
      ASSERT_EQ(m.vga.plane_byte(p, 0xB000 + i), src[i]) << i;
      if (i < 500) {
        ASSERT_EQ(m.vga.plane_byte(p, 0xA000 + i), 0x3C) << i;
      }
    }
    ASSERT_EQ(m.vga.plane_byte(0, 0x9000 + i), 0) << i;
    ASSERT_EQ(m.vga.plane_byte(2, 0xA000 + i), 0) << i;
  }
}

TEST_F(VgaMemory, WriteModesSetResetLogicalFunctionAndReadModes) {
  set_mode(0x12);
  // Write mode 0 with set/reset: planes 0 and 2 enabled, colour 5 -> planes 0, 2 all ones.
  outpw(0x3CE, 0x0500);
  outpw(0x3CE, 0x0F01);
  vga_write8(0, 0x00);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(m.vga.plane_byte(p, 0), p % 2 == 0 ? 0xFF : 0x00);
  outpw(0x3CE, 0x0001);
  // Rotate by 4 and XOR with the latches.
  (void)vga_read8(0);
  outpw(0x3CE, 0x1C03);  // XOR, rotate 4
  vga_write8(0, 0x0F);   // rotated: F0h
  EXPECT_EQ(m.vga.plane_byte(0, 0), 0x0F);
  EXPECT_EQ(m.vga.plane_byte(1, 0), 0xF0);
  outpw(0x3CE, 0x0003);
  // Write mode 1 copies the latches: byte 0 to byte 7.
  (void)vga_read8(0);
  outpw(0x3CE, 0x0105);
  vga_write8(7, 0x00);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(m.vga.plane_byte(p, 7), m.vga.plane_byte(p, 0));
  // Write mode 3: set/reset colour 3 through the rotated data ANDed into the bit mask.
  outpw(0x3CE, 0x0305);
  outpw(0x3CE, 0x0300);
  outpw(0x3CE, 0xF008);
  (void)vga_read8(9);
  vga_write8(9, 0x3C);  // bit mask F0h AND 3Ch = 30h
  EXPECT_EQ(m.vga.plane_byte(0, 9), 0x30);
  EXPECT_EQ(m.vga.plane_byte(1, 9), 0x30);
  EXPECT_EQ(m.vga.plane_byte(2, 9), 0x00);
  // Read mode 1: bits where planes 0 and 1 match colour 3 (planes 2 and 3 don't care).
  outpw(0x3CE, 0x0805);
  outpw(0x3CE, 0x0302);
  outpw(0x3CE, 0x0307);
  EXPECT_EQ(vga_read8(9), 0x30);
  // Read mode 0 with read map 1.
  outpw(0x3CE, 0x0005);
  outpw(0x3CE, 0x0104);
  EXPECT_EQ(vga_read8(0), 0xF0);
}

TEST_F(VgaMemory, TextModeOddEvenAtB8000) {
  vga_write16(0x18000, 0x0741);  // 'A', grey on black
  EXPECT_EQ(m.vga.plane_byte(0, 0), 0x41);
  EXPECT_EQ(m.vga.plane_byte(1, 0), 0x07);
  EXPECT_EQ(vga_read16(0x18000), 0x0741);
  vga_write8(0, 1);  // A0000h is not mapped in text mode
  EXPECT_EQ(vga_read8(0), 0xFF);
}

}  // namespace
}  // namespace vpc::test
