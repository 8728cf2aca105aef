// The drop field: 16-bit height profiles summed into a 320 x 200 field at `scrbuffptrp`, and
// the shading of that field by its local slope through the light table.
#include <array>
#include <cstring>

#include "modshow/effects/shared.h"
#include "modshow/kernel/services.h"
#include "vpc/pc.h"

namespace modshow {

namespace {
constexpr std::int32_t kLastFieldRowStart = 127360;  // row 199, column 0
constexpr std::int32_t kLastRowStart = 128000;       // margin row 200: still drawn
constexpr std::uint32_t kPixels = 64000;
constexpr std::uint32_t kWordsRead = kPixels + 320;  // the margin row below row 199

std::uint32_t load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
}  // namespace

void loaddrop() {
  const std::uint32_t h = openfile("DROP1.DAT");
  readfile(h, drop1ptr, kDropBytes);
  closefile(h);
}

void putdrop(std::uint32_t profile, std::int32_t o, std::uint32_t n) {
  const auto size = static_cast<std::int32_t>(n);
  if (o >= kLastFieldRowStart || o <= -kFieldPitch * (size - 1)) return;
  const std::uint32_t row_bytes = 2 * n;
  const auto src = vpc::mem(profile, row_bytes * n);
  const auto field = vpc::mem(scrbuffptrp, static_cast<std::uint32_t>(kLastRowStart) + row_bytes);
  std::uint32_t added = 0;
  for (std::int32_t j = 0; j < size; ++j) {
    const std::int32_t s = o + kFieldPitch * j;
    if (s < 0 || s > kLastRowStart) continue;
    // Word pairs added as one little-endian 32-bit value: a carry out of the first height
    // runs into the second.
    std::uint8_t* dst = field.data() + s;
    const std::uint8_t* from = src.data() + row_bytes * static_cast<std::uint32_t>(j);
    for (std::uint32_t m = 0; m < row_bytes; m += 4) store32(dst + m, load32(dst + m) + load32(from + m));
    added += row_bytes;
  }
  vpc::work(vpc::Work::memory_byte, 2ull * added);
}

void showdrops() {
  const auto field = vpc::mem(scrbuffptrp, kFieldBytes);
  const auto light = merclighttab();
  static std::array<std::uint16_t, kWordsRead + 1> h;
  std::memcpy(h.data(), field.data(), sizeof h);
  static std::array<std::uint8_t, kPixels> picture;
  for (std::uint32_t i = 0; i < kPixels; ++i) {
    const std::uint16_t here = h[i];
    if (here < kDropThreshold) {
      picture[i] = kDropBackground;
      continue;
    }
    const auto row = static_cast<std::uint8_t>(here - h[i + 320] + 128);
    const auto col = static_cast<std::uint8_t>(h[i + 1] - here + 128);
    picture[i] = light[static_cast<std::uint32_t>(row) << 8 | col];
  }
  vpc::work(vpc::Work::drop_pixel, kPixels);
  vpc::vga_write_block(0, picture.data(), kPixels);
  vpc::frame_presented();
  clear_drop_field(kFieldBytes);
}

void clear_drop_field(std::uint32_t bytes) {
  const auto field = vpc::mem(scrbuffptrp, bytes);
  std::memset(field.data(), 0, bytes);
  vpc::work(vpc::Work::memory_byte, bytes);
}

}  // namespace modshow
