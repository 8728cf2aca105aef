/*
 * Draws a fixed 320×200 picture in mode 13h row by row through the VGA window, rotates a 240-entry
 * hue ramp through DAC entries 16..255 once per vertical retrace for 300 retraces, and then
 * returns to text mode. The picture's colours index the ramp, so rotating the DAC moves the bands
 * without rewriting video memory.
 */
#include "vpc/host/selftest.h"

#include <array>
#include <cstdint>

#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"

namespace vpc::host {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kRampFirst = 16;     // DAC entries 16..255 hold the colour ramp
constexpr int kRampSize = 240;
constexpr int kRetraces = 300;     // about 4.3 seconds at 70 Hz

void set_mode(std::uint16_t mode) {
  Regs r;
  r.set_ax(mode);
  int86(0x10, r);
}

void wait_retrace() {
  // Waits out a retrace already under way, so that each call returns at the start of a fresh one;
  // bit 3 of the input status register is set during vertical retrace.
  while (inp(0x3DA) & 0x08) {
  }
  while (!(inp(0x3DA) & 0x08)) {
  }
}

// A hue circle in six segments of 40 entries, 6-bit components.
std::array<std::uint8_t, kRampSize * 3> make_ramp() {
  std::array<std::uint8_t, kRampSize * 3> ramp{};
  for (int i = 0; i < kRampSize; ++i) {
    const int seg = i / 40;
    // Scales 0..39 onto 0..63, so that each segment ends at full intensity: i%40 = 39 gives 63.
    const int up = (i % 40) * 63 / 39;
    const int down = 63 - up;
    int r = 0, g = 0, b = 0;
    switch (seg) {
      case 0: r = 63; g = up; break;
      case 1: r = down; g = 63; break;
      case 2: g = 63; b = up; break;
      case 3: g = down; b = 63; break;
      case 4: r = up; b = 63; break;
      default: r = 63; b = down; break;
    }
    ramp[static_cast<std::size_t>(i) * 3] = static_cast<std::uint8_t>(r);
    ramp[static_cast<std::size_t>(i) * 3 + 1] = static_cast<std::uint8_t>(g);
    ramp[static_cast<std::size_t>(i) * 3 + 2] = static_cast<std::uint8_t>(b);
  }
  return ramp;
}

// The ramp starting at entry `phase`, into DAC entries 16..255.
void load_ramp(const std::array<std::uint8_t, kRampSize * 3>& ramp, int phase) {
  outp(0x3C8, kRampFirst);
  for (int i = 0; i < kRampSize; ++i) {
    const std::size_t k = static_cast<std::size_t>((i + phase) % kRampSize) * 3;
    outp(0x3C9, ramp[k]);
    outp(0x3C9, ramp[k + 1]);
    outp(0x3C9, ramp[k + 2]);
  }
}

// Diagonal ramp bands, a white frame and a black-and-white checkerboard in the middle.
std::uint8_t pixel(int x, int y) {
  if (x < 2 || y < 2 || x >= kWidth - 2 || y >= kHeight - 2) return 15;
  if (x >= 128 && x < 192 && y >= 68 && y < 132) return ((x / 8 + y / 8) & 1) ? 15 : 0;
  // The bands run diagonally because x+2y is constant along them, and halving makes each entry
  // cover two steps: (10,20) gives entry 16+25 = 41.
  return static_cast<std::uint8_t>(kRampFirst + (x + 2 * y) / 2 % kRampSize);
}

}  // namespace

int selftest() {
  set_mode(0x13);
  std::array<std::uint8_t, kWidth> row{};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) row[static_cast<std::size_t>(x)] = pixel(x, y);
    vga_write_block(static_cast<std::uint32_t>(y * kWidth), row.data(), kWidth);
  }
  const auto ramp = make_ramp();
  for (int n = 0; n < kRetraces; ++n) {
    wait_retrace();
    load_ramp(ramp, n % kRampSize);
  }
  set_mode(0x03);
  return 0;
}

}  // namespace vpc::host
