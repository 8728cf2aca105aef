// DOS files through INT 21h: name resolution inside the data directory, reads into emulated
// memory with 32-bit counts, seeks, handles, console output and terminate.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/vpc/services/fixture.h"
#include "vpc/services/files.h"

namespace vpc_test {
namespace {

using vpc::Memory;
using vpc::Regs;

TEST(DosName, AcceptsOnly83NamesAndUppercasesThem) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: not a DOS name
  } cases[] = {
      {"dane.dat", "DANE.DAT"}, {"LIGHTVOX.DAT", "LIGHTVOX.DAT"}, {"kestor.dtA", "KESTOR.DTA"},
      {"abc.", "ABC"},          {"README", "README"},             {"a_b-c~1.x", "A_B-C~1.X"},
      {"", nullptr},            {".", nullptr},                   {"..", nullptr},
      {".dat", nullptr},        {"toolongname", nullptr},         {"name.data", nullptr},
      {"a.b.c", nullptr},       {"a/b", nullptr},                 {"a\\b", nullptr},
      {"C:X", nullptr},         {"a b", nullptr},                 {"*.dat", nullptr},
      {"a?.dat", nullptr},      {"\xe9t\xe9.dat", nullptr},       {"a\tb", nullptr},
  };
  for (const Case& c : cases) {
    const auto got = vpc::dos_name(c.in);
    if (c.out) {
      ASSERT_TRUE(got.has_value()) << c.in;
      EXPECT_EQ(*got, c.out) << c.in;
    } else {
      EXPECT_FALSE(got.has_value()) << c.in << " -> " << got.value_or("");
    }
  }
}

TEST(DosFiles, NamesThatLeaveTheDataDirectoryAreNotFound) {
  ServiceMachine sm;
  // Things outside the data directory that an escape could reach.
  sm.dir.write("x", "outside");
  fs::create_directories(sm.dir.path() / "data" / "a");
  sm.file("a/b", "in a sub-directory");
  fs::create_directories(sm.dir.path() / "data" / "SUB.DAT");
  fs::create_symlink(sm.dir.path() / "x", sm.dir.path() / "data" / "LINK.DAT");
  fs::create_symlink("/etc/passwd", sm.dir.path() / "data" / "PASSWD");
  sm.file("NEARLY.DAT", "x");

  const char* refused[] = {"../x", "..\\x", "/etc/passwd", "\\x", "a/b", "a\\b", "C:X", "C:\\X",
                           "..", ".", "", "LINK.DAT", "passwd", "SUB.DAT", "NEARLY.DATA",
                           "NEARLYDAT.DAT", "missing.dat", "NEARLY.DAT ", "NEARLY"};
  for (const char* name : refused) {
    const Regs r = sm.open(name);
    EXPECT_TRUE(r.carry) << name;
    EXPECT_EQ(r.ax(), vpc::kDosFileNotFound) << name;
  }
  // A name longer than a DOS path, with no NUL in reach: not found either.
  const Regs r = sm.open(std::string(300, 'A'));
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax(), vpc::kDosFileNotFound);
}

TEST(DosFiles, NamesMatchDirectoryEntriesWhateverTheirCase) {
  ServiceMachine sm;
  sm.file("Dane.Dat", "mixed");
  sm.file("lower.dat", "lower");
  fs::create_symlink("lower.dat", sm.dir.path() / "data" / "ALIAS.DAT");  // stays inside: allowed
  sm.file("dup.dat", "second");
  sm.file("DUP.DAT", "first");  // two host names for one DOS name: byte order decides
  struct Case {
    const char* name;
    const char* contents;
  } cases[] = {{"DANE.DAT", "mixed"},  {"dane.dat", "mixed"},  {"dAnE.dAt", "mixed"},
               {"LOWER.DAT", "lower"}, {"alias.dat", "lower"}, {"dup.dat", "first"}};
  for (const Case& c : cases) {
    const Regs o = sm.open(c.name);
    ASSERT_FALSE(o.carry) << c.name << " error " << o.ax();
    const Regs r = sm.read(o.ax(), Memory::kDataSelector, 0x9000, 100);
    ASSERT_FALSE(r.carry);
    ASSERT_EQ(r.eax, std::strlen(c.contents)) << c.name;
    auto s = sm.m->mem.span(0x9000, r.eax);
    EXPECT_EQ(std::string(s.begin(), s.end()), c.contents) << c.name;
    Regs cl;
    cl.set_bx(o.ax());
    EXPECT_FALSE(sm.int21(0x3E, cl).carry);
  }
}

TEST(DosFiles, ReadsWith32BitCountsAndShortReadsAtTheEnd) {
  ServiceMachine sm;
  const auto bytes = pattern(200000);  // more than 64 KB: the count needs all of ECX
  sm.file("BIG.BIN", bytes);
  const Regs o = sm.open("big.bin");
  ASSERT_FALSE(o.carry);
  const std::uint16_t h = o.ax();
  EXPECT_GE(h, 5);

  // The whole file into extended memory in one call, charged per byte in virtual time.
  const auto block = sm.m->mem.ext_alloc(300000);
  ASSERT_TRUE(block);
  auto dst = sm.m->mem.span(block->linear, 300000);
  std::fill(dst.begin(), dst.end(), 0xEE);
  const vpc::ns_t t0 = sm.m->now();
  Regs r = sm.read(h, Memory::kDataSelector, block->linear, 250000);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.eax, 200000u);
  EXPECT_EQ(sm.m->now() - t0, 200000 * sm.m->costs.file_byte + sm.m->costs.service_call);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), dst.begin()));
  EXPECT_EQ(dst[200000], 0xEE);  // past what the file held: untouched

  // At the end: nothing more, no error.
  r = sm.read(h, Memory::kDataSelector, block->linear, 10);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.eax, 0u);

  // Ten bytes before the end, a request of a hundred delivers ten.
  r = sm.seek(h, -10, 2);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(dx_ax(r), 199990u);
  std::fill(dst.begin(), dst.end(), 0xEE);
  r = sm.read(h, Memory::kDataSelector, block->linear, 100);
  EXPECT_EQ(r.eax, 10u);
  EXPECT_TRUE(std::equal(bytes.end() - 10, bytes.end(), dst.begin()));
  EXPECT_EQ(dst[10], 0xEE);
}

TEST(DosFiles, SeekMethodsAndLength) {
  ServiceMachine sm;
  const auto bytes = pattern(70000);
  sm.file("S.BIN", bytes);
  const std::uint16_t h = sm.open("S.BIN").ax();
  struct Case {
    std::int32_t offset;
    std::uint8_t method;
    bool ok;
    std::uint32_t pos;  // or the error code
  } cases[] = {
      {0, 2, true, 70000},         // length, as lenfile takes it
      {0, 0, true, 0},             // back to the start
      {0x12345, 0, true, 0x12345}, // CX:DX carries more than 16 bits
      {-0x345, 1, true, 0x12000},  // relative, backwards
      {100, 2, true, 70100},       // past the end is allowed
      {-70001, 2, false, vpc::kDosSeekError},
      {0, 3, false, vpc::kDosInvalidFunction},
  };
  for (const Case& c : cases) {
    const Regs r = sm.seek(h, c.offset, c.method);
    EXPECT_EQ(r.carry, !c.ok) << c.offset << " method " << int(c.method);
    EXPECT_EQ(c.ok ? dx_ax(r) : r.ax(), c.pos) << c.offset << " method " << int(c.method);
  }
  // After the seek past the end, reads deliver nothing.
  sm.seek(h, 100, 2);
  EXPECT_EQ(sm.read(h, Memory::kDataSelector, 0x9000, 10).eax, 0u);
  // Reads continue from a seek position.
  sm.seek(h, 65530, 0);
  ASSERT_EQ(sm.read(h, Memory::kDataSelector, 0x9000, 12).eax, 12u);
  auto s = sm.m->mem.span(0x9000, 12);
  EXPECT_TRUE(std::equal(s.begin(), s.end(), bytes.begin() + 65530));
}

TEST(DosFiles, HandlesAccessAndErrors) {
  ServiceMachine sm;
  sm.file("A.DAT", "abc");
  // Opening for writing is refused: the data is read-only.
  for (std::uint8_t mode : {1, 2}) {
    const Regs r = sm.open("A.DAT", mode);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax(), vpc::kDosAccessDenied);
  }
  // Fifteen handles (5-19) at most.
  std::vector<std::uint16_t> handles;
  for (int i = 0; i < 15; ++i) {
    const Regs r = sm.open("a.dat");
    ASSERT_FALSE(r.carry) << i;
    handles.push_back(r.ax());
  }
  Regs r = sm.open("a.dat");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax(), vpc::kDosTooManyOpenFiles);

  // Writing to a file is refused; to an unknown handle it is an invalid handle.
  Regs w;
  w.set_bx(handles[0]);
  w.ds = Memory::kDataSelector;
  w.edx = kScratch;
  w.ecx = 1;
  r = sm.int21(0x40, w);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax(), vpc::kDosAccessDenied);
  w.set_bx(40);
  r = sm.int21(0x40, w);
  EXPECT_EQ(r.ax(), vpc::kDosInvalidHandle);

  // Closing frees the handle; a second close and reads of closed handles are invalid handles.
  Regs c;
  c.set_bx(handles[3]);
  EXPECT_FALSE(sm.int21(0x3E, c).carry);
  r = sm.int21(0x3E, c);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax(), vpc::kDosInvalidHandle);
  r = sm.read(handles[3], Memory::kDataSelector, 0x9000, 1);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax(), vpc::kDosInvalidHandle);
  r = sm.seek(handles[3], 0, 0);
  EXPECT_EQ(r.ax(), vpc::kDosInvalidHandle);
  r = sm.open("A.DAT");
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.ax(), handles[3]);
}

TEST(DosFiles, ReadPastTheBufferSegmentLimitIsAProtectionFault) {
  ServiceMachine sm;
  sm.file("B.BIN", pattern(5000));
  const std::uint16_t h = sm.open("B.BIN").ax();
  Regs a;
  a.set_bx(0x100);  // a 4 KB DOS block with its selector
  const std::uint16_t sel = sm.int21(0x48, a).ax();
  EXPECT_NO_THROW(sm.read(h, sel, 0, 4096));
  sm.seek(h, 0, 0);
  try {
    sm.read(h, sel, 0, 4097);
    FAIL() << "no fault";
  } catch (const vpc::Fault& f) {
    EXPECT_NE(f.message.find("limit"), std::string::npos) << f.message;
  }
  // A file shorter than the buffer's remainder: only what is read must fit.
  sm.seek(h, -10, 2);
  EXPECT_EQ(sm.read(h, sel, 4086, 100).eax, 10u);
}

TEST(DosConsole, StringsAndHandlesGoToTheConsole) {
  ServiceMachine sm;
  const std::string text = "Error opening !!!\r\n$ignored";
  auto s = sm.m->mem.span(kScratch, static_cast<std::uint32_t>(text.size()));
  std::copy(text.begin(), text.end(), s.begin());
  Regs r;
  r.ds = Memory::kDataSelector;
  r.edx = kScratch;
  sm.int21(0x09, r);
  EXPECT_EQ(sm.out, "Error opening !!!\r\n");

  r.ecx = 5;
  r.set_bx(2);
  r = sm.int21(0x40, r);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.eax, 5u);
  EXPECT_EQ(sm.err, "Error");
  Regs c;
  c.edx = 'Z';
  sm.int21(0x02, c);
  EXPECT_EQ(sm.out, "Error opening !!!\r\nZ");
}

TEST(DosProgram, TerminateCarriesTheStatusAndUnknownFunctionsFault) {
  ServiceMachine sm;
  Regs t;
  t.set_al(255);
  try {
    sm.int21(0x4C, t);
    FAIL() << "no terminate";
  } catch (const vpc::Terminate& e) {
    EXPECT_EQ(e.status, 255);
  }
  try {
    sm.int21(0x3C);
    FAIL() << "no fault";
  } catch (const vpc::Fault& f) {
    EXPECT_NE(f.message.find("INT 21h function 3Ch"), std::string::npos) << f.message;
  }
}

}  // namespace
}  // namespace vpc_test
