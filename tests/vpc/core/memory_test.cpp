/*
 * Checks the emulated memory's bounds and allocators. Linear spans must lie inside conventional
 * RAM or the extended area, never in the VGA window and never wrapping past the top of the address
 * space, and multi-byte values are stored little-endian. Selector spans add the descriptor's base
 * and check its limit. DOS blocks come first-fit in paragraphs, report the largest free block on
 * failure and start zeroed, and the extended pool reuses freed space.
 */
#include "vpc/core/memory.h"

#include <gtest/gtest.h>

#include "vpc/core/fault.h"

namespace vpc {
namespace {

TEST(Memory, SpansStayInsideRam) {
  Memory m;
  EXPECT_NO_THROW(m.span(0, 640 * 1024));
  EXPECT_THROW(m.span(640 * 1024 - 1, 2), Fault);       // runs into the VGA window
  EXPECT_THROW(m.span(Memory::kVgaWindow, 1), Fault);   // the window is not RAM
  EXPECT_NO_THROW(m.span(Memory::kExtendedBase, 16));
  EXPECT_THROW(m.span(0xFFFFFFF0u, 32), Fault);         // no wrap-around
  m.write32(Memory::kTickCount, 0x01020304);
  EXPECT_EQ(m.read8(Memory::kTickCount), 0x04);
  EXPECT_EQ(m.read16(Memory::kTickCount + 2), 0x0102);
}

TEST(Memory, SelectorsCheckTheirLimit) {
  Memory m;
  const auto sel = m.alloc_selector();
  ASSERT_TRUE(sel);
  Descriptor* d = m.descriptor(*sel);
  d->base = 0x30000;
  d->limit = 0xFFFF;
  // Base 0x30000 plus 0xFFF0 gives 0x3FFF0, and the 16 bytes end exactly at the limit 0xFFFF.
  EXPECT_EQ(m.span(*sel, 0xFFF0, 16).data(), m.span(0x3FFF0, 16).data());
  // Here the last byte falls at offset 0x10000, one past the limit.
  EXPECT_THROW(m.span(*sel, 0xFFF1, 16), Fault);
  EXPECT_THROW(m.span(static_cast<std::uint16_t>(0x7FF7), 0, 1), Fault);  // never allocated
  EXPECT_TRUE(m.free_selector(*sel));
  EXPECT_THROW(m.span(*sel, 0, 1), Fault);
}

TEST(Memory, DosArenaFirstFitAndLargestOnFailure) {
  MemoryConfig cfg;
  cfg.conventional_bytes = 0x40000;
  cfg.dos_arena_start = 0x20000;  // 0x2000 paragraphs free
  Memory m(cfg);
  const auto a = m.dos_alloc(0x1000);
  const auto b = m.dos_alloc(0x800);
  ASSERT_TRUE(a && b);
  // The arena starts at paragraph 0x20000 >> 4 = 0x2000, and b follows a with no gap.
  EXPECT_EQ(*a, 0x2000);
  EXPECT_EQ(*b, 0x3000);
  std::uint16_t largest = 0;
  // The 0x2000 free paragraphs minus 0x1800 allocated leave 0x800.
  EXPECT_FALSE(m.dos_alloc(0x900, &largest));
  EXPECT_EQ(largest, 0x800);
  m.span(*a << 4, 16)[0] = 0x55;
  EXPECT_TRUE(m.dos_free(*a));
  const auto c = m.dos_alloc(0x10);
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, 0x2000);
  EXPECT_EQ(m.span(*c << 4, 1)[0], 0) << "new blocks are zeroed";
}

TEST(Memory, ExtendedPoolReusesFreedSpace) {
  MemoryConfig cfg;
  cfg.extended_bytes = 1 << 20;
  Memory m(cfg);
  const auto a = m.ext_alloc(600 * 1024);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->linear, Memory::kExtendedBase);
  // A 1 MiB pool cannot hold two 600 KiB blocks.
  EXPECT_FALSE(m.ext_alloc(600 * 1024));
  EXPECT_TRUE(m.ext_free(a->handle));
  EXPECT_FALSE(m.ext_free(a->handle));
  EXPECT_TRUE(m.ext_alloc(600 * 1024));
}

}  // namespace
}  // namespace vpc
