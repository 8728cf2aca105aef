// DPMI (INT 31h) and DOS memory (INT 21h 48h/49h): descriptors and their limits, DOS blocks
// with selectors, allocation failures, vectors, linear memory blocks.
#include <gtest/gtest.h>

#include "tests/vpc/services/fixture.h"
#include "vpc/pc.h"
#include "vpc/services/dpmi.h"

namespace vpc_test {
namespace {

using vpc::Memory;
using vpc::Regs;

Regs with_bx(std::uint16_t bx) {
  Regs r;
  r.set_bx(bx);
  return r;
}
Regs with_bx_cx_dx(std::uint16_t bx, std::uint32_t cxdx) {
  Regs r;
  r.set_bx(bx);
  r.set_cx(static_cast<std::uint16_t>(cxdx >> 16));
  r.set_dx(static_cast<std::uint16_t>(cxdx));
  return r;
}

std::uint32_t base_of(ServiceMachine& sm, std::uint16_t sel) {
  const Regs r = sm.int31(0x0006, with_bx(sel));
  EXPECT_FALSE(r.carry);
  return (static_cast<std::uint32_t>(r.cx()) << 16) | r.dx();
}

template <class F>
std::string fault_of(F&& f) {
  try {
    f();
  } catch (const vpc::Fault& e) {
    return e.message;
  }
  return "";
}

// 64 KB of DOS arena: 1000h paragraphs between 20000h and 30000h.
vpc::MachineConfig small_conventional() {
  vpc::MachineConfig cfg;
  cfg.memory.conventional_bytes = 0x30000;
  cfg.memory.dos_arena_start = 0x20000;
  return cfg;
}

TEST(DosMemory, AllocationFailuresReportTheLargestBlock) {
  ServiceMachine sm(small_conventional());
  // INT 21h 48h: a selector comes back; its base is the block's.
  Regs r = sm.int21(0x48, with_bx(0x600));
  ASSERT_FALSE(r.carry);
  const std::uint16_t first = r.ax();
  EXPECT_EQ(base_of(sm, first), 0x20000u);

  r = sm.int21(0x48, with_bx(0xB00));
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax(), vpc::kDosNotEnoughMemory);
  EXPECT_EQ(r.bx(), 0xA00);

  // DPMI 0100h: the same arena, the same report.
  r = sm.int31(0x0100, with_bx(0xA01));
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax(), vpc::kDosNotEnoughMemory);
  EXPECT_EQ(r.bx(), 0xA00);

  r = sm.int31(0x0100, with_bx(0xA00));
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.ax(), 0x2600);
  EXPECT_EQ(base_of(sm, r.dx()), 0x26000u);
  const std::uint16_t second = r.dx();

  // Nothing left at all.
  r = sm.int21(0x48, with_bx(1));
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.bx(), 0);

  // Freeing the first (49h with ES = its selector) makes its room usable again.
  Regs f;
  f.es = first;
  EXPECT_FALSE(sm.int21(0x49, f).carry);
  r = sm.int21(0x49, f);  // twice: no such block any more
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax(), vpc::kDosInvalidBlock);
  EXPECT_FALSE(sm.int21(0x48, with_bx(0x600)).carry);

  Regs d;
  d.set_dx(second);
  EXPECT_FALSE(sm.int31(0x0101, d).carry);
  EXPECT_TRUE(sm.int31(0x0101, d).carry);
}

TEST(DosMemory, SixBlocksOf64KBAsTheShowTakesThemAndTheirLimits) {
  ServiceMachine sm;
  std::vector<std::uint16_t> sels;
  std::uint32_t prev_end = 0;
  for (int k = 0; k < 6; ++k) {
    const Regs r = sm.int31(0x0100, with_bx(0x1000));
    ASSERT_FALSE(r.carry) << k;
    const std::uint32_t base = base_of(sm, r.dx());
    EXPECT_EQ(base, static_cast<std::uint32_t>(r.ax()) << 4);
    EXPECT_GE(base, prev_end);
    prev_end = base + 0x10000;
    sels.push_back(r.dx());
  }
  // Offsets 0-FFFFh reach the block; FFFFh+1 is past the limit.
  EXPECT_NO_THROW(vpc::mem(sels[5], 0xFFFF, 1));
  EXPECT_NE(fault_of([&] { vpc::mem(sels[5], 0xFFFF, 2); }).find("limit"), std::string::npos);
  // A block is zero-filled and writes through the selector land at its linear base.
  vpc::mem(sels[2], 0x1234, 1)[0] = 0x5A;
  EXPECT_EQ(sm.m->mem.read8(base_of(sm, sels[2]) + 0x1234), 0x5A);
}

TEST(Dpmi, DescriptorBaseLimitAndAccessRights) {
  ServiceMachine sm;
  // A flat window on the VGA area as the kernel makes it: allocate, base, 4 GB, F2h/C0h.
  Regs r = sm.int31(0x0000, [] { Regs x; x.set_cx(1); return x; }());
  ASSERT_FALSE(r.carry);
  const std::uint16_t sel = r.ax();
  EXPECT_EQ(sel & 7, 7);  // LDT, privilege 3
  EXPECT_FALSE(sm.int31(0x0007, with_bx_cx_dx(sel, 0xA0000)).carry);
  EXPECT_FALSE(sm.int31(0x0008, with_bx_cx_dx(sel, 0xFFFFFFFF)).carry);
  Regs acc = with_bx(sel);
  acc.ecx = 0xC0F2;
  EXPECT_FALSE(sm.int31(0x0009, acc).carry);
  EXPECT_EQ(base_of(sm, sel), 0xA0000u);
  const vpc::Descriptor* d = sm.m->mem.descriptor(sel);
  EXPECT_EQ(d->limit, 0xFFFFFFFFu);
  EXPECT_EQ(d->access, 0xF2);
  EXPECT_EQ(d->extended & 0xC0, 0xC0);

  // A small limit: the byte at the limit is reachable, the next faults.
  EXPECT_FALSE(sm.int31(0x0007, with_bx_cx_dx(sel, 0x9000)).carry);
  EXPECT_FALSE(sm.int31(0x0008, with_bx_cx_dx(sel, 0xFFF)).carry);
  EXPECT_NO_THROW(vpc::mem(sel, 0xFFF, 1));
  EXPECT_NE(fault_of([&] { vpc::mem(sel, 0x1000, 1); }).find("limit"), std::string::npos);
  EXPECT_NE(fault_of([&] { vpc::mem(sel, 0xFF0, 32); }).find("limit"), std::string::npos);

  // Limits above 1 MB are page granular: the low 12 bits must be set.
  r = sm.int31(0x0008, with_bx_cx_dx(sel, 0x100000));
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax(), vpc::kDpmiInvalidValue);
  // Setting the granularity bit scales the limit field to pages, clearing it back to bytes.
  EXPECT_FALSE(sm.int31(0x0008, with_bx_cx_dx(sel, 0xFFFFF)).carry);
  acc.ecx = 0xC0F2;
  sm.int31(0x0009, acc);
  EXPECT_EQ(sm.m->mem.descriptor(sel)->limit, 0xFFFFFFFFu);
  acc.ecx = 0x40F2;
  sm.int31(0x0009, acc);
  EXPECT_EQ(sm.m->mem.descriptor(sel)->limit, 0xFFFFFu);

  // Access rights: privilege 0 (92h) or a system descriptor (E2h) is refused.
  for (std::uint32_t bad : {0x4092u, 0x40E2u, 0x60F2u}) {
    acc.ecx = bad;
    r = sm.int31(0x0009, acc);
    EXPECT_TRUE(r.carry) << std::hex << bad;
    EXPECT_EQ(r.ax(), vpc::kDpmiInvalidValue);
  }

  // Freed, the selector is invalid for every call.
  EXPECT_FALSE(sm.int31(0x0001, with_bx(sel)).carry);
  for (std::uint16_t fn : {0x0001, 0x0006, 0x0007, 0x0008, 0x0009}) {
    r = sm.int31(fn, with_bx(sel));
    EXPECT_TRUE(r.carry) << fn;
    EXPECT_EQ(r.ax(), vpc::kDpmiInvalidSelector) << fn;
  }
  EXPECT_NE(fault_of([&] { vpc::mem(sel, 0, 1); }).find("not allocated"), std::string::npos);
}

TEST(Dpmi, TheFlatSelectorsAndUnsupportedRequestsFault) {
  ServiceMachine sm;
  EXPECT_NE(fault_of([&] { sm.int31(0x0007, with_bx_cx_dx(Memory::kDataSelector, 0x1000)); })
                .find("fixed"),
            std::string::npos);
  EXPECT_NE(fault_of([&] { sm.int31(0x0001, with_bx(Memory::kCodeSelector)); }).find("fixed"),
            std::string::npos);
  EXPECT_EQ(base_of(sm, Memory::kDataSelector), 0u);  // reading it is fine
  Regs two;
  two.set_cx(2);
  EXPECT_NE(fault_of([&] { sm.int31(0x0000, two); }).find("INT 31h function 0000h"),
            std::string::npos);
  EXPECT_NE(fault_of([&] { sm.int31(0x0300); }).find("INT 31h function 0300h"), std::string::npos);
  // A DOS block's selector is freed with its block, not alone.
  const Regs b = sm.int31(0x0100, with_bx(0x10));
  const Regs r = sm.int31(0x0001, with_bx(b.dx()));
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax(), vpc::kDpmiInvalidSelector);
}

int g_calls = 0;
void counting_handler() { ++g_calls; }

TEST(Dpmi, VectorsRoundTripAndAnUnregisteredOneFaultsWhenCalled) {
  ServiceMachine sm;
  // The old vector, as a program saves it for chaining.
  Regs get;
  get.set_bl(0x08);
  Regs old = sm.int31(0x0204, get);
  ASSERT_FALSE(old.carry);
  const vpc::FarPtr saved{old.edx, old.cx()};
  EXPECT_EQ(saved, sm.m->cpu.vector(0x08));

  const vpc::FarPtr mine = vpc::far_of(&counting_handler);
  Regs set;
  set.set_bl(0x08);
  set.set_cx(mine.sel);
  set.edx = mine.off;
  EXPECT_FALSE(sm.int31(0x0205, set).carry);
  Regs back = sm.int31(0x0204, get);
  EXPECT_EQ(back.cx(), mine.sel);
  EXPECT_EQ(back.edx, mine.off);
  g_calls = 0;
  sm.m->dispatch(0x08);
  EXPECT_EQ(g_calls, 1);

  // Restoring the saved vector puts the BIOS handler back.
  set.set_cx(old.cx());
  set.edx = old.edx;
  sm.int31(0x0205, set);
  sm.m->dispatch(0x08);
  EXPECT_EQ(g_calls, 1);

  // Any value is accepted; calling it faults.
  set.set_bl(0x77);
  set.set_cx(Memory::kCodeSelector);
  set.edx = 0xDEAD0;
  EXPECT_FALSE(sm.int31(0x0205, set).carry);
  EXPECT_FALSE(fault_of([&] { sm.m->dispatch(0x77); }).empty());
}

TEST(Dpmi, LinearBlocksAllocateAndFree) {
  ServiceMachine sm;
  Regs a;
  a.set_bx(0x0001);
  a.set_cx(0x2345);  // 12345h bytes
  const Regs r = sm.int31(0x0501, a);
  ASSERT_FALSE(r.carry);
  const std::uint32_t linear = (static_cast<std::uint32_t>(r.bx()) << 16) | r.cx();
  const std::uint32_t handle = (std::uint32_t{vpc::Regs::lo(r.esi)} << 16) | vpc::Regs::lo(r.edi);
  EXPECT_GE(linear, Memory::kExtendedBase);
  EXPECT_NE(handle, 0u);
  auto s = vpc::mem(Memory::kDataSelector, linear, 0x12345);
  EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](std::uint8_t b) { return b == 0; }));

  // A second block does not overlap the first.
  const Regs r2 = sm.int31(0x0501, a);
  const std::uint32_t linear2 = (static_cast<std::uint32_t>(r2.bx()) << 16) | r2.cx();
  EXPECT_GE(linear2, linear + 0x12345);

  Regs f;
  f.esi = handle >> 16;
  f.edi = handle & 0xFFFF;
  EXPECT_FALSE(sm.int31(0x0502, f).carry);
  Regs again = sm.int31(0x0502, f);
  EXPECT_TRUE(again.carry);
  EXPECT_EQ(again.ax(), vpc::kDpmiInvalidHandle);

  // Zero bytes and more than the pool are refused.
  EXPECT_EQ(sm.int31(0x0501, Regs{}).ax(), vpc::kDpmiInvalidValue);
  Regs huge;
  huge.set_bx(0x7FFF);
  const Regs h = sm.int31(0x0501, huge);
  EXPECT_TRUE(h.carry);
  EXPECT_EQ(h.ax(), vpc::kDpmiPhysicalUnavailable);
}

}  // namespace
}  // namespace vpc_test
