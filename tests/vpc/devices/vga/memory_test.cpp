#include <algorithm>
#include <functional>
#include <string>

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

// Block copies and fills take whole plane cells at once where every byte is stored as is; they
// must leave the same memory as the same bytes written one by one through the routing, for every
// routing, window, map mask and write state, with runs that start and end inside a cell, cross
// the end of a plane or the window, or lie outside it.
TEST(VgaBlockWrites, LeaveTheSameMemoryAsByteWrites) {
  Vga background;
  const auto noise = pattern(4 * Vga::kPlaneBytes);
  background.port_write(0x3CE, 0x08);
  background.port_write(0x3CF, 0xFF);  // bit mask: all bits from the data
  background.port_write(0x3C4, 0x04);
  background.port_write(0x3C5, 0x06);  // unchained
  for (int p = 0; p < 4; ++p) {
    background.port_write(0x3C4, 0x02);
    background.port_write(0x3C5, static_cast<std::uint8_t>(1 << p));
    for (std::uint32_t a = 0; a < Vga::kPlaneBytes; ++a) background.write(a, noise[p * Vga::kPlaneBytes + a]);
  }
  const auto data = pattern(0x20000);

  struct Routing {
    const char* name;
    std::uint8_t seq4;
  };
  const Routing routings[] = {{"chain-4", 0x0E}, {"odd/even", 0x02}, {"unchained", 0x06}};
  struct Window {
    const char* name;
    std::uint8_t gc6;
  };
  const Window windows[] = {{"128K at A0000h", 0x01}, {"64K at A0000h", 0x05}, {"32K at B0000h", 0x09},
                            {"32K at B8000h", 0x0D}};
  struct WriteState {
    const char* name;
    std::uint8_t reg, value;  // graphics controller register and value (0 to none)
  };
  const WriteState states[] = {{"plain", 0, 0x00}, {"bit mask 5Ah", 8, 0x5A}, {"XOR with latches", 3, 0x18}};
  struct Run {
    std::uint32_t off, n;
  };
  const Run runs[] = {{0, 0x1000},   {1, 2},        {3, 9},         {2, 1},          {0xFFFD, 7},
                      {0xFFF0, 0x40}, {0x7FF9, 13},  {0x17FF9, 13},  {0x10002, 0x30}, {0x17FF0, 0x20},
                      {0x1FFF5, 11},  {0x1FD00, 0x300}};
  const std::uint8_t masks[] = {0x0, 0x1, 0x4, 0x8, 0x5, 0xA, 0x6, 0xE, 0xF};

  Vga block, bytes;
  for (const Routing& routing : routings) {
    for (const Window& window : windows) {
      for (const WriteState& state : states) {
        for (const std::uint8_t mask : masks) {
          for (const Run& run : runs) {
            for (const bool fill : {false, true}) {
              SCOPED_TRACE(testing::Message() << routing.name << ", " << window.name << ", " << state.name
                                              << ", map mask " << int{mask} << ", " << run.n << " bytes at "
                                              << std::hex << run.off << (fill ? ", fill" : ", copy"));
              block = background;
              bytes = background;
              for (Vga* v : {&block, &bytes}) {
                v->port_write(0x3C4, 0x04);
                v->port_write(0x3C5, routing.seq4);
                v->port_write(0x3C4, 0x02);
                v->port_write(0x3C5, mask);
                v->port_write(0x3CE, 0x06);
                v->port_write(0x3CF, window.gc6);
                v->port_write(0x3CE, state.reg);
                v->port_write(0x3CF, state.value);
              }
              const std::uint8_t* src = data.data() + (run.off & 0xFF);
              if (fill) {
                block.fill(run.off, 0xC3, run.n);
                for (std::uint32_t i = 0; i < run.n; ++i) bytes.write(run.off + i, 0xC3);
              } else {
                block.write_block(run.off, src, run.n);
                for (std::uint32_t i = 0; i < run.n; ++i) bytes.write(run.off + i, src[i]);
              }
              const auto& got = block.memory();
              const auto& want = bytes.memory();
              if (got != want) {
                const auto at = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
                FAIL() << "plane " << at % 4 << " address " << std::hex << at / 4;
              }
            }
          }
        }
      }
    }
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

// Sized accesses at the end of the window: one that fits costs a byte's time per byte, one that
// reaches past BFFFFh is a fault that names its size and offset, and charges nothing.
TEST_F(VgaMemory, SizedAccessesAtTheWindowsEndFitOrFault) {
  set_mode(0x13);
  struct Case {
    const char* name;
    std::function<void()> access;
    std::uint32_t bytes;
    bool fits;
  };
  const Case cases[] = {
      {"write8 at 1FFFFh", [] { vga_write8(0x1FFFF, 1); }, 1, true},
      {"write16 at 1FFFEh", [] { vga_write16(0x1FFFE, 1); }, 2, true},
      {"write16 at 1FFFFh", [] { vga_write16(0x1FFFF, 1); }, 2, false},
      {"write32 at 1FFFCh", [] { vga_write32(0x1FFFC, 1); }, 4, true},
      {"write32 at 1FFFDh", [] { vga_write32(0x1FFFD, 1); }, 4, false},
      {"read16 at 1FFFFh", [] { vga_read16(0x1FFFF); }, 2, false},
      {"read32 at 1FFFCh", [] { vga_read32(0x1FFFC); }, 4, true},
      {"read32 at 1FFFEh", [] { vga_read32(0x1FFFE); }, 4, false},
      {"write8 at 20000h", [] { vga_write8(0x20000, 1); }, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ns_t t0 = now();
    if (c.fits) {
      c.access();
      EXPECT_EQ(now() - t0, c.bytes * m.costs.vga_byte);
      continue;
    }
    try {
      c.access();
      ADD_FAILURE() << "no fault";
    } catch (const Fault& f) {
      EXPECT_NE(f.message.find("access of " + std::to_string(c.bytes) + " bytes"), std::string::npos) << f.message;
      EXPECT_NE(f.message.find("leaves A0000h-BFFFFh"), std::string::npos) << f.message;
    }
    EXPECT_EQ(now(), t0);
  }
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
