#include "xmshow/scenes/rgb_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "vpc/pc.h"
#include "xmshow/render/render.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/palette.h"

namespace xmshow {

rgb_page_state rgb_pages = {};

namespace {

constexpr std::uint16_t kSequencer = 0x3C4;
constexpr std::uint16_t kCrtc = 0x3D4;
constexpr std::uint8_t kMemoryMode = 0x04, kMapMask = 0x02;
constexpr std::uint8_t kMaxScanLine = 0x09, kUnderline = 0x14, kModeControl = 0x17;
constexpr std::uint8_t kStartHigh = 0x0C, kStartLow = 0x0D;

// The first block of the three planes: red in block 3, green in 4, blue in 5.
constexpr int kFirstPlaneBlock = 3;

// Lines d to d + 398 of one video plane: 133 rows of three lines.
constexpr int kPlaneLines = 3 * kRgbShownRows;

constexpr std::array<std::uint8_t, 768> make_rgb_palette() {
  std::array<std::uint8_t, 768> p{};
  for (int k = 0; k < 64; ++k) {
    p[3 * k] = static_cast<std::uint8_t>(k);
    p[3 * (kGreenRamp + k) + 1] = static_cast<std::uint8_t>(k);
    p[3 * (kBlueRamp + k) + 2] = static_cast<std::uint8_t>(k);
  }
  return p;
}

std::array<std::int16_t, 640> make_q15_sine() {
  std::array<std::int16_t, 640> t{};
  for (int k = 0; k < 640; ++k)
    t[k] = static_cast<std::int16_t>(std::lround(32767.0 * std::sin(2 * std::numbers::pi * k / 512)));
  return t;
}

std::uint8_t read_indexed(std::uint16_t port, std::uint8_t index) {
  vpc::outp(port, index);
  return vpc::inp(static_cast<std::uint16_t>(port + 1));
}

// One 16-bit write of index and value, as the program writes these registers.
void write_indexed(std::uint16_t port, std::uint8_t index, std::uint8_t value) {
  vpc::outpw(port, static_cast<std::uint16_t>(value << 8 | index));
}

}  // namespace

const std::array<std::uint8_t, 768> rgb_palette = make_rgb_palette();
const std::array<std::int16_t, 640> q15_sine_table = make_q15_sine();

std::span<std::uint8_t> rgb_plane(int channel) {
  return vpc::mem(block_selectors[kFirstPlaneBlock + channel], 0, kRgbPlaneBytes);
}

void set_mode_rgb() {
  vpc::Regs r;
  r.set_ax(0x0013);
  vpc::int86(0x10, r);
  // Chain-4 and odd/even off: each plane addressed on its own.
  const std::uint8_t memory_mode = read_indexed(kSequencer, kMemoryMode);
  write_indexed(kSequencer, kMemoryMode, static_cast<std::uint8_t>((memory_mode & ~0x38) | 0x04));
  write_indexed(kSequencer, kMapMask, 0x0F);
  write_indexed(kCrtc, kMaxScanLine, 0x00);  // each line scanned once: 400 lines
  vpc::vga_fill(0, 0, 0x10000);              // all four planes
  const std::uint8_t underline = read_indexed(kCrtc, kUnderline);
  write_indexed(kCrtc, kUnderline, static_cast<std::uint8_t>(underline & ~0x40));  // no double words
  const std::uint8_t mode_control = read_indexed(kCrtc, kModeControl);
  write_indexed(kCrtc, kModeControl, static_cast<std::uint8_t>(mode_control | 0x40));  // bytes
}

void init_rgb_display() {
  set_mode_rgb();
  set_dac_range(rgb_palette.data(), 0, kPaletteBytes);
  set_dac_entry(kOverlayWhite, 63, 63, 63);
  set_dac_entry(kOverlayRed, 63, 0, 0);
  for (const int channel : {kRgbRed, kRgbBlue, kRgbGreen}) {
    const auto plane = rgb_plane(channel);
    std::memset(plane.data(), 0, plane.size());
  }
  vpc::work(vpc::Work::memory_byte, 3 * kRgbPlaneBytes);
  rgb_pages = {0, kRgbPageBytes, 0};
}

void flip_rgb_pages() {
  if (rgb_pages.toggle == 0) {
    rgb_pages.draw_page = kRgbPageBytes;
    rgb_pages.shown_page = 0;
  } else {
    rgb_pages.draw_page = 0;
    rgb_pages.shown_page = kRgbPageBytes;
  }
  set_crtc_start(rgb_pages.shown_page);
  rgb_pages.toggle = static_cast<std::uint8_t>(rgb_pages.toggle + 1 > 1 ? 0 : rgb_pages.toggle + 1);
}

void set_crtc_start(std::uint16_t offset) {
  write_indexed(kCrtc, kStartHigh, static_cast<std::uint8_t>(offset >> 8));
  write_indexed(kCrtc, kStartLow, static_cast<std::uint8_t>(offset & 0xFF));
}

void write_rgb_rows(std::uint16_t page, std::span<const std::uint8_t> red, std::span<const std::uint8_t> green,
                    std::span<const std::uint8_t> blue) {
  constexpr std::size_t kShownBytes = kRgbWidth * kRgbShownRows;
  require(red.size() >= kShownBytes && green.size() >= kShownBytes && blue.size() >= kShownBytes, "write_rgb_rows",
          "planes shorter than 133 rows");
  // Each video plane's 399 lines, all four made in one pass over the planes: a pixel x of a
  // row goes to video plane x mod 4, byte x div 4 of its line.
  static std::uint8_t lines[4][kPlaneLines * kRgbLineBytes];
  for (int row = 0; row < kRgbShownRows; ++row) {
    const std::size_t first = static_cast<std::size_t>(kRgbWidth * row);
    const std::uint8_t* const colours[3] = {red.data() + first, green.data() + first, blue.data() + first};
    const std::uint8_t ramps[3] = {0, kGreenRamp, kBlueRamp};
    for (int k = 0; k < 3; ++k) {
      const std::uint8_t* in = colours[k];
      const std::uint8_t ramp = ramps[k];
      const std::size_t line = static_cast<std::size_t>(kRgbLineBytes * (3 * row + k));
      std::uint8_t *o0 = lines[0] + line, *o1 = lines[1] + line, *o2 = lines[2] + line, *o3 = lines[3] + line;
      for (int c = 0; c < kRgbLineBytes; ++c) {
        o0[c] = static_cast<std::uint8_t>(in[4 * c] + ramp);
        o1[c] = static_cast<std::uint8_t>(in[4 * c + 1] + ramp);
        o2[c] = static_cast<std::uint8_t>(in[4 * c + 2] + ramp);
        o3[c] = static_cast<std::uint8_t>(in[4 * c + 3] + ramp);
      }
    }
  }
  for (int p = 0; p < 4; ++p) {
    write_indexed(kSequencer, kMapMask, static_cast<std::uint8_t>(1 << p));
    // The odd video planes start one line lower: row 132 of them ends on line 399.
    const std::uint32_t start = page + kRgbLineBytes * (p & 1);
    // The gathering loop's time beside the window writes, a piece at a time, so that the
    // bytes land as the loop reaches them.
    for (std::uint32_t at = 0; at < sizeof lines[p]; at += vpc::kVgaPieceBytes) {
      const std::uint32_t n = std::min<std::uint32_t>(vpc::kVgaPieceBytes, sizeof lines[p] - at);
      vpc::work(vpc::Work::rgb_present_byte, n);
      vpc::vga_write_block(start + at, lines[p] + at, n);
    }
  }
}

// Each call finishes a frame: the next flip shows the draw page, and page 0 is on show already.
void present_rgb() {
  write_rgb_rows(rgb_pages.draw_page, rgb_plane(kRgbRed), rgb_plane(kRgbGreen), rgb_plane(kRgbBlue));
  vpc::frame_presented();
}

void present_rgb_front() {
  write_rgb_rows(0, rgb_plane(kRgbRed), rgb_plane(kRgbGreen), rgb_plane(kRgbBlue));
  vpc::frame_presented();
}

void reset_rgb_display() { rgb_pages = {}; }

}  // namespace xmshow
