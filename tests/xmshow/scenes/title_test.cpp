// The title picture: chunk bytes to mode 12h pixels through write mode 2, the ramp while it is
// drawn, the fade from white, the grey spread, and the archive's failures.
#include "xmshow/scenes/title.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/xmshow/scenes/scene_rig.h"
#include "vpc/pc.h"
#include "xmshow/show/picture_slots.h"

namespace {

namespace fs = std::filesystem;
using namespace xmshow;

void set_mode(int mode) {
  vpc::Regs r;
  r.set_ax(static_cast<std::uint16_t>(mode));
  vpc::int86(0x10, r);
}

// The 4-bit value of pixel (x, y) of the 640x480 16-colour screen, from the four planes.
int pixel12(const vpc::Machine& m, int x, int y) {
  const std::uint32_t addr = static_cast<std::uint32_t>(80 * y + x / 8);
  const int bit = 7 - x % 8;
  int v = 0;
  for (int p = 0; p < 4; ++p) v |= ((m.vga.plane_byte(p, addr) >> bit) & 1) << p;
  return v;
}

// A picture whose pixel (x, y) is a function of its position, packed into the chunk layout.
int test_pixel(int x, int y) { return (x * 7 + y * 3 + x / 8) & 15; }

std::vector<std::uint8_t> pack_title(int (*pixel)(int, int)) {
  std::vector<std::uint8_t> out(kTitleChunks * kTitleChunkBytes, 0);
  for (int k = 0; k < 8; ++k)
    for (int g = 0; g < 38400; ++g) {
      const int v = pixel(8 * (g % 80) + k, g / 80);
      out[static_cast<std::size_t>(19200 * k + g / 2)] |= static_cast<std::uint8_t>(g % 2 ? v << 4 : v);
    }
  return out;
}

struct TitleRig : scene_test::Rig {
  TitleRig() {
    set_mode(0x12);
  }
  void draw_chunk(const std::vector<std::uint8_t>& picture, int k) {
    std::copy_n(picture.begin() + k * kTitleChunkBytes, kTitleChunkBytes, slot_images[0]);
    write_title_column();
  }
};

TEST(TitleColumns, ChunkBytesLandOnTheirPixels) {
  TitleRig r;
  const auto picture = pack_title(test_pixel);
  // Hand-made bytes at the places the layout names: (0,0) low nibble of byte 0 of chunk 0,
  // (8,0) its high nibble, (639,479) the high nibble of byte 19199 of chunk 7.
  std::vector<std::uint8_t> chunks = picture;
  chunks[0] = 0xA5;
  chunks[7 * 19200 + 19199] = 0xC3;
  for (int k = 0; k < 8; ++k) r.draw_chunk(chunks, k);
  const struct {
    int x, y, value;
  } cases[] = {{0, 0, 0x5}, {8, 0, 0xA}, {639, 479, 0xC}, {631, 479, chunks[7 * 19200 + 19199] & 0xF}};
  for (const auto& c : cases) EXPECT_EQ(pixel12(r.m, c.x, c.y), c.value) << c.x << "," << c.y;
  // Every other pixel as the picture has it: the destination runs on across the sub-blocks.
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; ++x) {
      if ((x == 0 || x == 8) && y == 0) continue;
      ASSERT_EQ(pixel12(r.m, x, y), test_pixel(x, y)) << x << "," << y;
    }
  EXPECT_EQ(title_column, -1);
  EXPECT_EQ(r.m.vga.gc(5) & 3, 2);  // write mode 2 stays set
}

TEST(TitleColumns, TheFirstChunkFillsOnlyEveryEighthColumnAndRampsTheWholeDac) {
  TitleRig r;
  const auto picture = pack_title([](int, int) { return 9; });
  r.draw_chunk(picture, 0);
  for (int y = 0; y < 480; y += 13)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(pixel12(r.m, x, y), x % 8 == 0 ? 9 : 0) << x << "," << y;
  // Eight sub-blocks: every DAC component at 8.
  const auto dac = r.m.vga.dac();
  EXPECT_TRUE(std::all_of(dac.begin(), dac.end(), [](std::uint8_t b) { return b == 8; }));
}

TEST(TitleColumns, TheRampStopsAtWhite) {
  TitleRig r;
  const auto picture = pack_title(test_pixel);
  for (int k = 0; k < 7; ++k) r.draw_chunk(picture, k);
  EXPECT_TRUE(std::all_of(title_ramp_palette.begin(), title_ramp_palette.end(), [](std::uint8_t b) { return b == 56; }));
  r.draw_chunk(picture, 7);
  EXPECT_TRUE(std::all_of(title_ramp_palette.begin(), title_ramp_palette.end(), [](std::uint8_t b) { return b == 63; }));
  const auto dac = r.m.vga.dac();
  EXPECT_TRUE(std::all_of(dac.begin(), dac.end(), [](std::uint8_t b) { return b == 63; }));
}

TEST(TitleFade, ReachesTheGreysIn128RetracesEachGreyAfterItsDistance) {
  TitleRig r;
  // The DAC at every retrace start while the fade runs.
  std::vector<std::array<std::uint8_t, 768>> dacs;
  const std::uint64_t before = r.retraces();
  {
    scene_test::RetraceWatch watch(r.m, [&] { dacs.push_back(r.m.vga.dac()); });
    fade_from_white();
  }
  EXPECT_EQ(r.retraces() - before, 128u);
  const auto dac = r.m.vga.dac();
  EXPECT_TRUE(std::equal(dac.begin(), dac.end(), title_grey_palette.begin()));
  // Pass n is shown from the retrace after it: grey 59 (entry 15) after 4 passes, grey 0
  // (entry 12) after 63; nothing ever goes below its grey.
  ASSERT_EQ(dacs.size(), 128u);
  auto after_pass = [&](int n) { return dacs[static_cast<std::size_t>(2 * n - 1)]; };
  EXPECT_EQ(after_pass(3)[3 * 15], 60);
  EXPECT_EQ(after_pass(4)[3 * 15], 59);
  EXPECT_EQ(after_pass(62)[3 * 12], 1);
  EXPECT_EQ(after_pass(63)[3 * 12], 0);
  for (const auto& d : dacs)
    for (int i = 0; i < 768; ++i) ASSERT_GE(d[static_cast<std::size_t>(i)], title_grey_palette[static_cast<std::size_t>(i)]);
}

TEST(TitleGreys, SpreadSetsEveryEntryToItsGreyAndPixelSixShowsGreyFour) {
  TitleRig r;
  spread_grey_palette();
  const auto dac = r.m.vga.dac();
  EXPECT_TRUE(std::equal(dac.begin(), dac.end(), title_grey_palette.begin()));
  for (int e = 0; e < 256; ++e) EXPECT_EQ(dac[static_cast<std::size_t>(3 * e)], kTitleGreys[e % 16]) << e;
  // Mode 12h maps pixel value 6 to DAC entry 20, which carries grey 4.
  EXPECT_EQ(r.m.vga.attr(6), 20);
  EXPECT_EQ(dac[3 * 20], kTitleGreys[4]);
}

// An archive of the given bytes in a directory of its own.
struct ArchiveDir {
  explicit ArchiveDir(const std::string& name) : path(fs::temp_directory_path() / ("xmshow_title_" + name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ArchiveDir() { fs::remove_all(path); }
  void write(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(path / "DANE.DAT", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  fs::path path;
};

TEST(LoadTitlePicture, WholeShortAndMissingArchives) {
  const auto picture = pack_title(test_pixel);
  const struct {
    const char* name;
    std::size_t bytes;  // of the picture written; SIZE_MAX: no archive
    int result;
    std::string out;
  } cases[] = {
      {"whole", picture.size(), 0, ""},
      {"short", 3 * 19200 + 1000, 2, "Error\n"},
      {"missing", SIZE_MAX, 1, "Error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveDir dir(c.name);
    if (c.bytes != SIZE_MAX) dir.write({picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(c.bytes)});
    vpc::MachineConfig cfg;
    cfg.data_dir = dir.path.string();
    scene_test::Rig r(cfg);
    set_mode(0x12);
    const std::uint64_t before = r.retraces();
    EXPECT_EQ(load_title_picture(), c.result);
    EXPECT_EQ(r.out, c.out);
    const auto dac = r.m.vga.dac();
    if (c.result == 1) {
      EXPECT_EQ(title_column, 7);  // nothing drawn, the palette left as it was
      EXPECT_EQ(pixel12(r.m, 0, 0), 0);
      EXPECT_EQ(r.retraces() - before, 0u);
      continue;
    }
    EXPECT_EQ(title_column, -1);
    EXPECT_TRUE(std::equal(dac.begin(), dac.end(), title_grey_palette.begin()));
    // Whole chunks that arrived are drawn; in the short case chunk 3 is drawn over the stale
    // rest of chunk 2 in the buffer, and chunks 4-7 repeat what the buffer holds.
    for (int y = 0; y < 480; y += 11)
      for (int x = 0; x < 640; x += 3) {
        const int k = x % 8;
        if (c.result == 0 || k < 3) {
          ASSERT_EQ(pixel12(r.m, x, y), test_pixel(x, y)) << x << "," << y;
        }
      }
    if (c.result == 2) {
      EXPECT_EQ(pixel12(r.m, 3, 0), test_pixel(3, 0));      // from the 1000 bytes that came
      EXPECT_EQ(pixel12(r.m, 3, 479), test_pixel(2, 479));  // the rest: chunk 2's bytes
    }
  }
}

}  // namespace
