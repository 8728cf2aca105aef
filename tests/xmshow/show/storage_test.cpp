// DOS blocks, picture slots, archive readers and DAC routines on a virtual machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "vpc/machine/machine.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"
#include "xmshow/show/archive.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/entry.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/picture_slots.h"

namespace {

namespace fs = std::filesystem;

// A machine whose console text is kept, with the program's data as at start.
struct Rig {
  // Builds the machine from `cfg` first, then resets the program data, so that each test starts
  // from the slots, selectors and palettes the program has at start. Console writes to handle 1
  // collect in `out` and all others in `err`.
  explicit Rig(vpc::MachineConfig cfg = {}) : m(cfg) {
    m.set_console([this](int handle, std::string_view text) { (handle == 1 ? out : err) += text; });
    xmshow::reset_program_data();
  }
  vpc::Machine m;
  std::string out, err;
};

// Returns the VGA's 256 DAC entries as 768 bytes, three per entry.
std::array<std::uint8_t, 768> dac_of(vpc::Machine& m) { return m.vga.dac(); }

// Each byte is (i * 7 + 3) % 64, which stays in the DAC's 0..63 range and differs from its
// neighbours, so a shifted copy shows. For example, byte 0 is 3 and byte 9 is 66 % 64 = 2.
std::array<std::uint8_t, 768> test_palette() {
  std::array<std::uint8_t, 768> p{};
  for (int i = 0; i < 768; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + 3) % 64);
  return p;
}

TEST(Dac, SetRangeChangesOnlyItsEntries) {
  struct Case {
    int first, bytes;
  };
  // `first` counts entries and `bytes` counts bytes, so a case covers bytes 3*first up to
  // 3*first+bytes. {255, 3} touches only the last entry, bytes 765..767; the other cases are the
  // ranges the flashes use.
  for (const Case c : {Case{0, 768}, Case{128, 384}, Case{64, 192}, Case{0, 384}, Case{255, 3}}) {
    Rig r;
    const auto before = dac_of(r.m);
    const auto pal = test_palette();
    xmshow::set_dac_range(pal.data(), c.first, c.bytes);
    const auto after = dac_of(r.m);
    for (int i = 0; i < 768; ++i) {
      // For {128, 384}, bytes 384..767 must equal pal[0..383] and bytes 0..383 must keep their
      // earlier values.
      const bool inside = i >= 3 * c.first && i < 3 * c.first + c.bytes;
      const auto expected = inside ? pal[static_cast<std::size_t>(i - 3 * c.first)] : before[static_cast<std::size_t>(i)];
      ASSERT_EQ(after[static_cast<std::size_t>(i)], expected) << "first " << c.first << " byte " << i;
    }
  }
}

// `save_palette` must copy the whole DAC into `saved_palette`. After flash palette 5 overwrites
// all 768 bytes, `restore_palette` must bring back every byte.
TEST(Dac, SaveThenRestoreLeavesTheDacExactly) {
  Rig r;
  const auto pal = test_palette();
  xmshow::set_dac_range(pal.data(), 0, 768);
  xmshow::save_palette();
  EXPECT_TRUE(std::equal(pal.begin(), pal.end(), xmshow::saved_palette));
  xmshow::set_dac_range(xmshow::flash_palette(5), 0, 768);
  xmshow::restore_palette();
  EXPECT_EQ(dac_of(r.m), pal);
}

TEST(Dac, FlashAndBlackPalettesAreUniform) {
  // `flash_palette(n)` for n = 1..5 must be filled with `levels[n-1]`, the last being the DAC's
  // top value 63.
  const int levels[] = {50, 54, 57, 60, 63};
  for (int n = 1; n <= 5; ++n)
    EXPECT_TRUE(std::all_of(xmshow::flash_palette(n), xmshow::flash_palette(n) + 768,
                            [&](std::uint8_t b) { return b == levels[n - 1]; }));
  EXPECT_TRUE(std::all_of(xmshow::black_palette, xmshow::black_palette + 768, [](std::uint8_t b) { return b == 0; }));
}

// `alloc_dos_blocks` fills entries 0..5 of `block_selectors`, and entries 6 and 7 stay 0. A read
// of 65536 bytes at offset 0 must succeed, while a 2-byte read at 65535 crosses the limit and must
// throw `Fault`.
TEST(DosBlocks, SixBlocksOfSixtyFourKilobytesAndTwoEmptyEntries) {
  Rig r;
  xmshow::alloc_dos_blocks();
  std::vector<std::uint32_t> bases;
  for (int k = 0; k < 6; ++k) {
    const std::uint16_t sel = xmshow::block_selectors[k];
    ASSERT_NE(sel, 0) << "block " << k;
    EXPECT_EQ(vpc::mem(sel, 0, 65536).size(), 65536u);
    EXPECT_THROW(vpc::mem(sel, 65535, 2), vpc::Fault);
    bases.push_back(r.m.mem.linear(sel, 0, 1));
    // The selector's linear base must be the matching real-mode segment times 16.
    EXPECT_EQ(bases.back(), static_cast<std::uint32_t>(xmshow::block_segments[k]) * 16);
  }
  // Once sorted, consecutive bases at least 65536 apart mean no two blocks share memory.
  std::sort(bases.begin(), bases.end());
  for (std::size_t k = 1; k < bases.size(); ++k) EXPECT_GE(bases[k] - bases[k - 1], 65536u);  // no overlap
  EXPECT_EQ(xmshow::block_selectors[6], 0);
  EXPECT_EQ(xmshow::block_selectors[7], 0);
  EXPECT_TRUE(r.out.empty());
}

TEST(DosBlocks, TooLittleConventionalMemoryEndsWithTheMessageAndAFailureStatus) {
  vpc::MachineConfig cfg;
  // Leaves room for five blocks, so the sixth allocation is the one that fails.
  cfg.memory.conventional_bytes = 0x20000 + 5 * 65536 + 0x8000;  // room for five blocks only
  Rig r(cfg);
  // -1 stays only if `Terminate` was never thrown, that is, if allocation returned normally.
  int status = -1;
  try {
    xmshow::alloc_dos_blocks();
  } catch (const vpc::Terminate& t) {
    status = t.status;
  }
  EXPECT_NE(status, -1) << "the program went on";
  EXPECT_NE(status, 0);
  EXPECT_EQ(r.out, "Out of memory min 590288b\n\r");
  // Blocks 0..4 keep their selectors after the failure, and block 5 is never set.
  EXPECT_NE(xmshow::block_selectors[4], 0);  // the blocks before the failure stay allocated
  EXPECT_EQ(xmshow::block_selectors[5], 0);
}

TEST(DosBlocks, CopyClearAndShowMoveExactlyTheirBytes) {
  Rig r;
  xmshow::alloc_dos_blocks();
  const std::uint16_t sel = xmshow::block_selectors[2];
  std::vector<std::uint8_t> src(65536);
  // The pattern mixes the low and high parts of the index, so a copy at a wrong offset within the
  // block is caught.
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 13 + (i >> 8));
  xmshow::copy_to_block(src, sel);
  // `block` is taken once and read again after later calls, so the checks below see the block's
  // memory as it is at each point.
  auto block = vpc::mem(sel, 0, 65536);
  EXPECT_TRUE(std::equal(src.begin(), src.end(), block.begin()));

  // `copy_to_block` writes `map.size()` bytes, so bytes 64000..65535 must still hold `src`.
  std::vector<std::uint8_t> map(64000, 0x5A);  // a 64000-byte map leaves the block's tail alone
  xmshow::copy_to_block(map, sel);
  EXPECT_TRUE(std::all_of(block.begin(), block.begin() + 64000, [](std::uint8_t b) { return b == 0x5A; }));
  EXPECT_TRUE(std::equal(src.begin() + 64000, src.end(), block.begin() + 64000));

  xmshow::copy_to_block(src, sel);
  // `clear_block` zeroes only the first 64000 bytes, the size of a screen.
  xmshow::clear_block(sel);
  EXPECT_TRUE(std::all_of(block.begin(), block.begin() + 64000, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(src.begin() + 64000, src.end(), block.begin() + 64000));

  // Mode 13h is set through interrupt 10h before `show_block`. The sampled offsets cover the first
  // pixel, the end of row 0 (319), the start of row 1 (320), the middle and the last pixel.
  vpc::Regs mode;
  mode.set_ax(0x13);
  vpc::int86(0x10, mode);
  xmshow::copy_to_block(src, sel);
  xmshow::show_block(sel);
  for (std::uint32_t off : {0u, 1u, 319u, 320u, 31999u, 63999u})
    EXPECT_EQ(vpc::vga_read8(off), src[off]) << "offset " << off;
}

// A data directory of its own per test, removed afterwards.
struct DataDir {
  // The process id in the name keeps concurrent runs apart. The directory is cleared before use
  // and removed by the destructor.
  explicit DataDir(const std::string& name)
      : path(fs::temp_directory_path() / ("xmshow_storage_" + name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~DataDir() { fs::remove_all(path); }
  void write(const std::string& file, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(path / file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
  }
  fs::path path;
};

// Each byte depends on its absolute offset, so a record read from the wrong place fails. For
// example, i = 512 gives (15872 ^ 1) truncated to 8 bits, which is 1.
std::uint8_t archive_byte(std::size_t i) { return static_cast<std::uint8_t>((i * 31) ^ (i >> 9)); }

std::vector<std::uint8_t> archive_bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = archive_byte(i);
  return v;
}

vpc::MachineConfig with_data(const DataDir& d) {
  vpc::MachineConfig cfg;
  cfg.data_dir = d.path.string();
  return cfg;
}

// Marks every slot image and palette byte with `v`, so bytes a load leaves untouched can be told
// apart.
void fill_slots(std::uint8_t v) {
  std::memset(xmshow::slot_images, v, sizeof xmshow::slot_images);
  std::memset(xmshow::slot_palettes, v, sizeof xmshow::slot_palettes);
}

TEST(Archive, RecordsFillExactlyTheirBytes) {
  DataDir d("records");
  d.write("DANE.DAT", archive_bytes(xmshow::kArchiveBytes));
  // A picture record holds 64000 image bytes and a texture record 65536, each followed by 768
  // palette bytes. That is why image bytes from 64000 on stay 0xEE after a picture load.
  for (int record = 1; record <= xmshow::kArchiveRecords; ++record) {
    for (int slot = 0; slot < 4; ++slot) {
      Rig r(with_data(d));
      fill_slots(0xEE);
      const std::uint32_t off = xmshow::record_offset(record);
      const bool texture = xmshow::is_texture_record(record);
      const int result = texture ? xmshow::load_texture_record(slot, off) : xmshow::load_picture_record(slot, off);
      ASSERT_EQ(result, xmshow::kRecordLoaded);
      const std::uint32_t image = texture ? 65536 : 64000;
      const auto* img = xmshow::slot_images[slot];
      const auto* pal = xmshow::slot_palettes[slot];
      for (std::uint32_t i = 0; i < image; ++i) ASSERT_EQ(img[i], archive_byte(off + i)) << "record " << record;
      for (std::uint32_t i = image; i < 65536; ++i) ASSERT_EQ(img[i], 0xEE) << "record " << record;
      for (std::uint32_t i = 0; i < 768; ++i) ASSERT_EQ(pal[i], archive_byte(off + image + i)) << "record " << record;
      // A load must not touch any other slot. The first and last image bytes and the last palette
      // byte of each other slot stand in for the whole slot.
      for (int other = 0; other < 4; ++other) {
        if (other == slot) continue;
        ASSERT_EQ(xmshow::slot_images[other][0], 0xEE);
        ASSERT_EQ(xmshow::slot_images[other][65535], 0xEE);
        ASSERT_EQ(xmshow::slot_palettes[other][767], 0xEE);
      }
      EXPECT_TRUE(r.out.empty());
      // The break comes after the slot 0 pass, so records 3 onward are tried only in slot 0.
      if (record > 2) break;  // all four slots for the first two records, slot 0 for the rest
    }
  }
}

// The directory is empty. Both loaders must return `kArchiveMissing`, print one "Error" line and
// leave slot 0 exactly as the reset made it.
TEST(Archive, MissingArchivePrintsOneErrorAndLeavesTheSlot) {
  DataDir d("missing");
  for (const bool texture : {true, false}) {
    Rig r(with_data(d));
    const std::vector<std::uint8_t> image(xmshow::slot_images[0], xmshow::slot_images[0] + 65536);
    const std::vector<std::uint8_t> palette(xmshow::slot_palettes[0], xmshow::slot_palettes[0] + 768);
    const int result = texture ? xmshow::load_texture_record(0, xmshow::record_offset(1))
                               : xmshow::load_picture_record(0, xmshow::record_offset(9));
    EXPECT_EQ(result, xmshow::kArchiveMissing);
    EXPECT_EQ(r.out, "Error\n");
    EXPECT_TRUE(std::equal(image.begin(), image.end(), xmshow::slot_images[0]));  // the built-in texture
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), xmshow::slot_palettes[0]));
  }
}

TEST(Archive, ShortArchiveKeepsTheBytesReadAndSaysError) {
  DataDir d("short");
  const std::uint32_t off = xmshow::record_offset(23);
  // Only the first 1000 image bytes can arrive. The result must be `kRecordShort`, and the rest of
  // the image and all of the palette must keep 0xEE.
  const std::uint32_t cut = off + 1000;  // the archive ends 1000 bytes into record 23
  d.write("dane.dat", archive_bytes(cut));
  Rig r(with_data(d));
  fill_slots(0xEE);
  EXPECT_EQ(xmshow::load_picture_record(1, off), xmshow::kRecordShort);
  EXPECT_EQ(r.out, "Error\n");
  for (std::uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(xmshow::slot_images[1][i], archive_byte(off + i));
  for (std::uint32_t i = 1000; i < 65536; ++i) ASSERT_EQ(xmshow::slot_images[1][i], 0xEE);
  for (std::uint32_t i = 0; i < 768; ++i) ASSERT_EQ(xmshow::slot_palettes[1][i], 0xEE);

  r.out.clear();  // an offset past the end delivers nothing
  // A start 5000 bytes past the end still counts as short and writes nothing, so slot 2's first
  // byte stays 0xEE.
  EXPECT_EQ(xmshow::load_texture_record(2, cut + 5000), xmshow::kRecordShort);
  EXPECT_EQ(r.out, "Error\n");
  EXPECT_EQ(xmshow::slot_images[2][0], 0xEE);
}

TEST(PictureSlots, BuiltInTexturesUseColours0To127) {
  // Slots 0 and 2 hold built-in textures. Their image indices must stay below 128, with more than
  // 64 distinct values, and their palette bytes must be valid DAC values. Slots 1 and 3 are empty,
  // which one byte of each checks.
  xmshow::reset_picture_slots();
  for (int slot : {0, 2}) {
    const auto* img = xmshow::slot_images[slot];
    EXPECT_TRUE(std::all_of(img, img + 65536, [](std::uint8_t b) { return b < 128; }));
    EXPECT_GT(std::set<std::uint8_t>(img, img + 65536).size(), 64u) << "slot " << slot;
    const auto* pal = xmshow::slot_palettes[slot];
    EXPECT_TRUE(std::all_of(pal, pal + 768, [](std::uint8_t b) { return b < 64; }));
  }
  EXPECT_EQ(xmshow::slot_images[1][12345], 0);
  EXPECT_EQ(xmshow::slot_palettes[3][0], 0);
}

// The objects read these maps through their normals, so one row or column of the map runs as
// a line across the object on the screen: a line or a step in the map cuts every frame.
TEST(PictureSlots, BuiltInEnvironmentMapsShadeWithoutLinesOrSteps) {
  xmshow::reset_picture_slots();
  for (int slot : {0, 2}) {
    const auto* img = xmshow::slot_images[slot];
    int steepest = 0;
    // The loops stop at 254 so that x+1 and y+1 stay inside the 256x256 map. Each pixel is
    // compared with its right and lower neighbours, and the largest difference must be at most 4.
    for (int y = 0; y < 255; ++y) {
      for (int x = 0; x < 255; ++x) {
        const int here = img[256 * y + x];
        steepest = std::max({steepest, std::abs(img[256 * y + x + 1] - here),
                             std::abs(img[256 * (y + 1) + x] - here)});
      }
    }
    EXPECT_LE(steepest, 4) << "slot " << slot;
  }
}

}  // namespace
