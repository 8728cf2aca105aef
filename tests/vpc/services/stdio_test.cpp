// The C stdio calls on the DOS file layer: the archive reads as the show makes them, modes,
// short reads, shared handles, console text.
#include <gtest/gtest.h>

#include <limits>

#include "tests/vpc/services/fixture.h"
#include "vpc/services/stdio.h"

namespace vpc_test {
namespace {

namespace crt = vpc::crt;

TEST(Stdio, RecordReadsAtOffsetsWithShortReadsAtTheEnd) {
  ServiceMachine sm;
  const auto bytes = pattern(150000);
  sm.file("dane.dat", bytes);

  crt::FILE* f = crt::fopen("DANE.DAT", "rb");
  ASSERT_NE(f, nullptr);
  std::vector<std::uint8_t> image(65536, 0xAA), palette(768, 0xAA);
  EXPECT_EQ(crt::fseek(f, 0x10000, SEEK_SET), 0);
  EXPECT_EQ(crt::ftell(f), 0x10000);
  const vpc::ns_t t0 = sm.m->now();
  EXPECT_EQ(crt::fread(image.data(), 1, image.size(), f), image.size());
  EXPECT_EQ(sm.m->now() - t0, 65536 * sm.m->costs.file_byte + sm.m->costs.service_call);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), bytes.begin() + 0x10000));

  // The palette of a record near the end: only part of it is there.
  EXPECT_EQ(crt::fseek(f, -100, SEEK_END), 0);
  EXPECT_EQ(crt::fread(palette.data(), 1, palette.size(), f), 100u);
  EXPECT_TRUE(std::equal(palette.begin(), palette.begin() + 100, bytes.end() - 100));
  EXPECT_EQ(palette[100], 0xAA);  // the rest keeps its old bytes
  EXPECT_EQ(crt::ftell(f), 150000);

  // Whole items only: 100 bytes from the end in items of 64 gives one item.
  crt::fseek(f, -100, SEEK_CUR);
  EXPECT_EQ(crt::fread(palette.data(), 64, 4, f), 1u);
  // Seeks before the start fail and leave the position.
  EXPECT_EQ(crt::fseek(f, -1, SEEK_SET), -1);
  EXPECT_EQ(crt::ftell(f), 150000);
  EXPECT_EQ(crt::fseek(f, 0, 7), -1);

  EXPECT_EQ(crt::fclose(f), 0);
  EXPECT_EQ(crt::fclose(f), EOF);
  EXPECT_EQ(crt::ftell(f), -1);
  EXPECT_EQ(crt::fread(palette.data(), 1, 1, f), 0u);
}

// Offsets near the limits of long: the new position would lie outside 0..4G-1, so the seek
// fails and the position stays.
TEST(Stdio, SeeksBeyondThe32BitRangeFailAndKeepThePosition) {
  ServiceMachine sm;
  sm.file("dane.dat", pattern(1000));
  crt::FILE* f = crt::fopen("DANE.DAT", "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(crt::fseek(f, 10, SEEK_SET), 0);
  constexpr long kMax = std::numeric_limits<long>::max(), kMin = std::numeric_limits<long>::min();
  const struct {
    long offset;
    int whence;
  } cases[] = {{kMax, SEEK_CUR}, {kMax, SEEK_END}, {kMax, SEEK_SET}, {kMin, SEEK_CUR},
               {kMin, SEEK_END}, {kMin, SEEK_SET}, {0x100000000L, SEEK_SET},
               {0x100000000L - 10, SEEK_CUR}, {-11, SEEK_CUR}, {-1001, SEEK_END}};
  for (const auto& c : cases) {
    EXPECT_EQ(crt::fseek(f, c.offset, c.whence), -1) << c.offset << " " << c.whence;
    EXPECT_EQ(crt::ftell(f), 10) << c.offset << " " << c.whence;
  }
  // The last positions that fit.
  EXPECT_EQ(crt::fseek(f, 0xFFFFFFFFL - 10, SEEK_CUR), 0);
  EXPECT_EQ(crt::ftell(f), 0xFFFFFFFFL);
  EXPECT_EQ(crt::fseek(f, -0xFFFFFFFFL, SEEK_CUR), 0);
  EXPECT_EQ(crt::ftell(f), 0);
  EXPECT_EQ(crt::fclose(f), 0);
}

TEST(Stdio, OnlyReadBinaryOpensAndNamesResolveAsForDos) {
  ServiceMachine sm;
  sm.file("A.DAT", "x");
  sm.dir.write("OUT.DAT", "outside");
  for (const char* mode : {"r", "wb", "rb+", "ab", "w", ""}) EXPECT_EQ(crt::fopen("a.dat", mode), nullptr) << mode;
  for (const char* name : {"../OUT.DAT", "missing.dat", "a.dat/", ""}) EXPECT_EQ(crt::fopen(name, "rb"), nullptr) << name;
  EXPECT_EQ(crt::fopen(nullptr, "rb"), nullptr);
  crt::FILE* f = crt::fopen("a.dat", "rb");
  ASSERT_NE(f, nullptr);
  crt::fclose(f);
}

TEST(Stdio, StreamsAndDosHandlesShareTheFileTable) {
  ServiceMachine sm;
  sm.file("A.DAT", "abc");
  std::vector<crt::FILE*> open;
  for (int i = 0; i < 14; ++i) {
    open.push_back(crt::fopen("A.DAT", "rb"));
    ASSERT_NE(open.back(), nullptr);
  }
  // One handle is left for INT 21h; then neither can open.
  const vpc::Regs r = sm.open("A.DAT");
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(crt::fopen("A.DAT", "rb"), nullptr);
  EXPECT_EQ(sm.open("A.DAT").ax(), vpc::kDosTooManyOpenFiles);
  // Closing a stream frees its handle for either.
  crt::fclose(open[0]);
  EXPECT_NE(crt::fopen("A.DAT", "rb"), nullptr);
}

TEST(Stdio, ConsoleText) {
  ServiceMachine sm;
  EXPECT_EQ(crt::printf("Using %s\n%s, using port %X, IRQ %i and DMA %i\n", "Stand-in sound", "Card",
                        0x220, 5, 1),
            59);
  crt::puts("Loading music");
  crt::puts("Error");
  EXPECT_EQ(sm.out,
            "Using Stand-in sound\nCard, using port 220, IRQ 5 and DMA 1\nLoading music\nError\n");
  EXPECT_TRUE(sm.err.empty());
  const vpc::ns_t t0 = sm.m->now();
  crt::puts("");
  EXPECT_EQ(sm.m->now() - t0, sm.m->costs.service_call);
}

// The text screen's row as characters (plane 0), trailing blanks dropped.
std::string screen_row(vpc::Machine& m, int row) {
  std::string line;
  for (int c = 0; c < 80; ++c) line += static_cast<char>(m.vga.plane_byte(0, static_cast<std::uint32_t>((row * 80 + c) * 2)));
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

// Console text lands on the text screen at the BIOS cursor: the C runtime's "\n" is a new
// line, DOS's LF alone only goes down, CR, tab and backspace move the cursor, and the screen
// scrolls at the bottom. The CRTC's cursor follows.
TEST(Stdio, ConsoleTextReachesTheTextScreen) {
  ServiceMachine sm;
  vpc::Machine& m = *sm.m;
  crt::printf("Using %s\n", "kit");
  crt::puts("Loading music");
  auto s = m.mem.span(kScratch, 16);
  const std::string dos = "ab\ncd\r\nx\ty\bz";
  std::copy(dos.begin(), dos.end(), s.begin());
  vpc::Regs r;
  r.set_bx(1);
  r.ecx = static_cast<std::uint32_t>(dos.size());
  r.ds = vpc::Memory::kDataSelector;
  r.edx = kScratch;
  sm.int21(0x40, r);
  EXPECT_EQ(screen_row(m, 0), "Using kit");
  EXPECT_EQ(screen_row(m, 1), "Loading music");
  EXPECT_EQ(screen_row(m, 2), "ab");
  EXPECT_EQ(screen_row(m, 3), "  cd");
  EXPECT_EQ(screen_row(m, 4), "x       z");  // y at the tab stop, then overwritten
  EXPECT_EQ(m.vga.plane_byte(1, 2 * (4 * 80 + 7)), 0x07);
  EXPECT_EQ(m.mem.read16(0x450), 4 << 8 | 9);  // row 4, column 9
  EXPECT_EQ(m.vga.crtc(0x0E) << 8 | m.vga.crtc(0x0F), 4 * 80 + 9);
  EXPECT_EQ(sm.out, "Using kit\nLoading music\n" + dos);

  // 30 more lines: the first ones scroll off, the last row is blank with the cursor on it.
  for (int i = 0; i < 30; ++i) crt::printf("line %d\n", i);
  EXPECT_EQ(screen_row(m, 0), "line 6");
  EXPECT_EQ(screen_row(m, 23), "line 29");
  EXPECT_EQ(screen_row(m, 24), "");
  EXPECT_EQ(m.mem.read16(0x450), 24 << 8);

  // A line longer than the screen wraps.
  crt::printf("%s", std::string(85, '#').c_str());
  EXPECT_EQ(screen_row(m, 23), std::string(80, '#'));
  EXPECT_EQ(screen_row(m, 24), "#####");
}

// In the graphics modes console text only reaches the terminal.
TEST(Stdio, ConsoleTextInGraphicsModesLeavesVideoMemory) {
  ServiceMachine sm;
  vpc::Regs r;
  r.set_ax(0x13);
  sm.m->int86(0x10, r);
  crt::puts("Refresh rate could not be measured");
  for (std::uint32_t a = 0; a < 0x10000; a += 97) ASSERT_EQ(sm.m->vga.plane_byte(0, a), 0) << a;
  EXPECT_EQ(sm.out, "Refresh rate could not be measured\n");
}

}  // namespace
}  // namespace vpc_test
