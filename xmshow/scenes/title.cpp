/*
 * Draws the title picture into VGA planar memory while a ramp palette brightens, then fades the
 * DAC from white down to the sixteen greys. load_title_picture reads each chunk into slot 0's
 * image and calls write_title_column, which draws it as one pixel bit of every 8-pixel group and
 * then moves title_column one pixel right. Ramp, fade and column state persist across calls, so
 * reset_title must run before the picture is drawn again.
 */
#include "xmshow/scenes/title.h"

#include <algorithm>

#include "vpc/pc.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/show/archive.h"
#include "xmshow/show/picture_slots.h"

namespace xmshow {

namespace {

// Graphics controller index and data ports, its mode and bit-mask registers, and the DAC
// write-index and data ports.
constexpr std::uint16_t kGcIndex = 0x3CE;
constexpr std::uint16_t kGcData = 0x3CF;
constexpr std::uint8_t kGcMode = 5;
constexpr std::uint8_t kGcBitMask = 8;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;

// Eight sub-blocks of 2400 bytes make one 19200-byte chunk; each source byte fills two destination
// bytes.
constexpr std::uint32_t kSubBlockBytes = 2400;  // 60 screen rows of source
constexpr int kSubBlocks = 8;
constexpr std::uint8_t kDacMax = 63;

// Byte i belongs to DAC colour i / 3, so all three components get grey (i / 3) mod 16. For
// example, byte 50 is colour 16 and gets grey 0, level 20.
constexpr std::array<std::uint8_t, kPaletteBytes> grey_palette() {
  std::array<std::uint8_t, kPaletteBytes> p{};
  for (int i = 0; i < kPaletteBytes; ++i) p[static_cast<std::size_t>(i)] = kTitleGreys[(i / 3) % 16];
  return p;
}

constexpr std::array<std::uint8_t, kPaletteBytes> uniform_palette(std::uint8_t v) {
  std::array<std::uint8_t, kPaletteBytes> p{};
  p.fill(v);
  return p;
}

}  // namespace

const std::array<std::uint8_t, kPaletteBytes> title_grey_palette = grey_palette();
int title_column = 7;
std::array<std::uint8_t, kPaletteBytes> title_ramp_palette{};
std::array<std::uint8_t, kPaletteBytes> title_fade_palette = uniform_palette(kDacMax);

void reset_title() {
  title_column = 7;
  title_ramp_palette.fill(0);
  title_fade_palette.fill(kDacMax);
}

// Read-modify-write: only bits 0-1 change, so bits 2-7 of the mode register keep their values.
void set_write_mode(int mode) {
  vpc::outp(kGcIndex, kGcMode);
  const std::uint8_t v = vpc::inp(kGcData);
  vpc::outp(kGcData, static_cast<std::uint8_t>((v & ~3) | (mode & 3)));
}

// In write mode 2 the data's low four bits colour all four planes at once, and the bit mask admits
// only bit title_column, so bit 7 is each group's leftmost pixel.
void write_title_column() {
  set_write_mode(2);
  vpc::outp(kGcIndex, kGcBitMask);
  vpc::outp(kGcData, static_cast<std::uint8_t>(1u << (title_column & 7)));
  // The destination runs on across the sub-blocks: source byte j lands at bytes 2j and 2j + 1.
  const std::uint8_t* src = slot_images[0];
  std::uint32_t dst = 0;
  for (int block = 0; block < kSubBlocks; ++block) {
    for (std::uint32_t j = 0; j < kSubBlockBytes; ++j, ++src, dst += 2) {
      // Each read loads the latches with the group's other seven pixels.
      vpc::vga_read8(dst);
      // Low nibble: group 2j goes to byte 2j; the high nibble, group 2j + 1, goes to the next
      // byte.
      vpc::vga_write8(dst, static_cast<std::uint8_t>(*src & 0x0F));
      vpc::vga_read8(dst + 1);
      vpc::vga_write8(dst + 1, static_cast<std::uint8_t>(*src >> 4));
    }
    // Each entry rises by one per sub-block and stops at 63. Over 8 chunks of 8 sub-blocks that is
    // 64 steps, so a ramp starting at 0 reaches full white before the fade begins.
    for (std::uint8_t& b : title_ramp_palette) b = std::min<std::uint8_t>(b + 1, kDacMax);
    vpc::work(vpc::Work::memory_byte, kPaletteBytes);
    set_dac_range(title_ramp_palette.data(), 0, kPaletteBytes);
  }
  --title_column;
}

// Entries only go down, so every entry must start at or above its grey; from 63, grey 0 takes 63
// passes. The last pass changes nothing but still loads the DAC and waits two retraces.
void fade_from_white() {
  bool changed;
  do {
    changed = false;
    for (int i = 0; i < kPaletteBytes; ++i) {
      const auto e = static_cast<std::size_t>(i);
      if (title_fade_palette[e] == title_grey_palette[e]) continue;
      --title_fade_palette[e];
      changed = true;
    }
    vpc::work(vpc::Work::memory_byte, kPaletteBytes);
    set_dac_range(title_fade_palette.data(), 0, kPaletteBytes);
    wait_retrace();
    wait_retrace();
  } while (changed);
}

// Gives the same colours as title_grey_palette, written through the ports: index first, then three
// equal components.
void spread_grey_palette() {
  for (int j = 0; j < 16; ++j)
    for (int m = 0; m < 16; ++m) {
      vpc::outp(kDacWriteIndex, static_cast<std::uint8_t>(j + 16 * m));
      for (int c = 0; c < 3; ++c) vpc::outp(kDacData, kTitleGreys[static_cast<std::size_t>(j)]);
    }
}

int load_title_picture() {
  vpc::crt::FILE* f = vpc::crt::fopen(kArchiveName, "rb");
  if (f == nullptr) {
    vpc::crt::puts("Error");
    return kArchiveMissing;
  }
  // The chunks are read one after another from offset 0. A short read is reported once, as the
  // record readers do, and the chunk is drawn with whatever the buffer holds.
  int result = 0;
  for (int k = 0; k < kTitleChunks; ++k) {
    // Every chunk overwrites the start of slot 0's image, which is where write_title_column reads
    // from.
    const std::size_t got = vpc::crt::fread(slot_images[0], 1, kTitleChunkBytes, f);
    // The result == 0 test reports only the first short read; later chunks are drawn regardless.
    if (got != kTitleChunkBytes && result == 0) {
      vpc::crt::puts("Error");
      result = kRecordShort;
    }
    write_title_column();
  }
  // The fade runs even after a short read, and the file stays open until it ends.
  fade_from_white();
  vpc::crt::fclose(f);
  return result;
}

}  // namespace xmshow
