// The kernel's services on a machine with a scratch data directory: selectors over flat
// memory, recorded memory blocks released on exit, whole-file reads that end the program on
// any failure, and console output behind the print switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modshow/kernel/services.h"
#include "tests/vpc/services/fixture.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

using vpc_test::ServiceMachine;

struct KernelMachine : ServiceMachine {
  KernelMachine() {
    reset_services();
    init_services();
  }
  ~KernelMachine() { reset_services(); }
};

// Runs f, which must end the program; returns its exit status.
template <class F>
int exit_status(F f) {
  try {
    f();
  } catch (const vpc::Terminate& t) {
    return t.status;
  }
  ADD_FAILURE() << "the program went on";
  return -1;
}

TEST(Selectors, MakeglobsegGivesAFourGigabyteDataSegmentAtTheBase) {
  KernelMachine km;
  for (std::uint32_t base : {0xA0000u, 0x123450u}) {
    const selresult s = makeglobseg(base);
    ASSERT_FALSE(s.failed);
    EXPECT_LT(s.selector, 0x10000u) << "a 16-bit selector, zero-extended";
    const vpc::Descriptor* d = km.m->mem.descriptor(static_cast<std::uint16_t>(s.selector));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->base, base);
    EXPECT_EQ(d->limit, 0xFFFFFFFFu);
    EXPECT_EQ(d->access, 0x92 | ((vpc::Memory::kCodeSelector & 3) << 5))
        << "present read/write data at the code segment's privilege";
    EXPECT_EQ(d->extended & 0xC0, 0xC0) << "page granular, 32-bit";
    // Reads through it land at base + offset.
    if (base != 0xA0000u) {
      vpc::mem(base + 5, 1)[0] = 0x5A;
      EXPECT_EQ(vpc::mem(static_cast<std::uint16_t>(s.selector), 5, 1)[0], 0x5A);
    }
  }
  EXPECT_FALSE(makeglobsegabs(0xA0000).failed);
  EXPECT_TRUE(delglobseg(0));
}

TEST(Selectors, MakeglobsegReportsFailureWhenNoDescriptorIsLeft) {
  KernelMachine km;
  while (km.m->mem.alloc_selector()) {
  }
  const selresult s = makeglobseg(0xA0000);
  EXPECT_TRUE(s.failed);
}

TEST(Memory, GetmemRecordsEachBlockAndFreeallmemReleasesThemAll) {
  KernelMachine km;
  freeallmem();  // nothing recorded: nothing happens
  EXPECT_EQ(memhandles.count, 0u);

  std::vector<std::uint32_t> addr;
  for (std::uint32_t size : {65536u, 131072u, 16512u}) {
    const memresult r = getmem(size);
    ASSERT_FALSE(r.failed);
    vpc::mem(r.linear, size);  // the whole block is there
    addr.push_back(r.linear);
  }
  EXPECT_EQ(memhandles.count, 3u);
  EXPECT_NE(addr[0], addr[1]);

  // A request the pool cannot meet: the failure flag, and nothing recorded.
  const memresult big = getmem(0x7FFFFFFF);
  EXPECT_TRUE(big.failed);
  EXPECT_EQ(memhandles.count, 3u);

  freeallmem();
  EXPECT_EQ(memhandles.count, 3u) << "the count is not reset";
  for (std::uint32_t i = 0; i < 3; ++i)
    EXPECT_FALSE(km.m->mem.ext_free(memhandles.handle[i])) << "block " << i << " still held";
}

TEST(Memory, AFailedAllocationThatACallerNeedsEndsTheProgramWithAMessage) {
  KernelMachine km;
  EXPECT_EQ(exit_status([] { getmem_or_die(0x7FFFFFFF); }), 255);
  EXPECT_EQ(km.out, "Error allocating memory !!!\r\n");
  EXPECT_EQ(memhandles.count, 0u);
}

TEST(Files, LenfileMeasuresAndRewindsAndLoadfileReadsWhole) {
  KernelMachine km;
  const std::vector<std::uint8_t> data = vpc_test::pattern(70000);
  km.file("DATA.BIN", data);
  const std::uint32_t h = openfile("data.bin");
  EXPECT_EQ(lenfile(h), 70000u);
  const std::uint32_t buf = getmem(70000).linear;
  loadfile(h, buf, 70000);  // from the start again
  closefile(h);
  const auto got = vpc::mem(buf, 70000);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));

  // readfile reads on from the current position.
  const std::uint32_t h2 = openfile("DATA.BIN");
  readfile(h2, buf, 100);
  readfile(h2, buf + 100, 100);
  closefile(h2);
  EXPECT_EQ(vpc::mem(buf + 100, 1)[0], data[100]);
  closefile(0xFFFF);  // errors are ignored
  EXPECT_EQ(km.out, "");
}

TEST(Files, EveryFailureEndsTheProgramWithItsMessage) {
  struct Case {
    const char* what;
    void (*run)();
    const char* message;
  };
  const Case cases[] = {
      {"missing file", [] { openfile("MISSING.DAT"); }, "Error opening !!!\r\n"},
      {"short read",
       [] {
         const std::uint32_t h = openfile("SHORT.DAT");
         loadfile(h, getmem(1000).linear, 1000);
       },
       "Error loading !!!\r\n"},
      {"short read through readfile",
       [] {
         const std::uint32_t h = openfile("SHORT.DAT");
         readfile(h, getmem(1000).linear, 11);
       },
       "Error loading !!!\r\n"},
      {"read from a closed handle",
       [] {
         const std::uint32_t h = openfile("SHORT.DAT");
         closefile(h);
         loadfile(h, getmem(16).linear, 4);
       },
       "Error loading !!!\r\n"},
      {"length of a closed handle",
       [] {
         const std::uint32_t h = openfile("SHORT.DAT");
         closefile(h);
         lenfile(h);
       },
       "Error loading !!!\r\n"},
  };
  for (const Case& c : cases) {
    KernelMachine km;
    km.file("SHORT.DAT", "0123456789");
    EXPECT_EQ(exit_status(c.run), 255) << c.what;
    EXPECT_EQ(km.out, c.message) << c.what;
  }
}

TEST(Console, PrintstrWritesOnlyWhenSwitchedOnUpToTheNulOrTheLimit) {
  KernelMachine km;
  EXPECT_EQ(printon, 0);
  printout("detected\n");
  printerr("oops\n");
  EXPECT_EQ(km.out, "");
  EXPECT_EQ(km.err, "");

  printon = 1;
  printout("one\n");
  printerr("two\n");
  printout_limited("threefour", 5);
  printstr(1, "ab\0cd", 10);
  // A text longer than the conventional-memory scratch area still goes out whole.
  const std::string longtext(2000, 'x');
  printout(longtext.c_str());
  EXPECT_EQ(km.out, "one\nthreeab" + longtext);
  EXPECT_EQ(km.err, "two\n");
  printon = 0;
}

}  // namespace
}  // namespace modshow
