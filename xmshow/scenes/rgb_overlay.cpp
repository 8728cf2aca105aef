#include "xmshow/scenes/rgb_overlay.h"

#include <algorithm>

#include "vpc/pc.h"
#include "xmshow/scenes/rgb_display.h"

namespace xmshow {

void add_indexed_image(const indexed_image& image, int left, int top, component_order order, int darkening) {
  std::uint8_t* const red = rgb_plane(kRgbRed).data();
  std::uint8_t* const green = rgb_plane(kRgbGreen).data();
  std::uint8_t* const blue = rgb_plane(kRgbBlue).data();
  // Each colour's three summands less the darkening, packed red, green, blue from the low byte,
  // once for the whole image. A summand is at most 63 here and a plane value is taken at most
  // 63 below: any sum past 63 ends at 63 all the same, and the byte sums cannot wrap.
  std::uint32_t summands[256];
  const int components[3] = {order.red, order.green, order.blue};
  for (int i = 0; i < 256; ++i) {
    std::uint32_t packed = 0;
    for (int k = 0; k < 3; ++k)
      packed |= static_cast<std::uint32_t>(std::clamp(image.palette[3 * i + components[k]] - darkening, 0, 63)) << (8 * k);
    summands[i] = packed;
  }
  const int x0 = std::max(left, 0), x1 = std::min(left + image.width, kRgbWidth);
  const int y0 = std::max(top, 0), y1 = std::min(top + image.height, kRgbHeight);
  // A row's summands are looked up first, then added to the three planes in a loop without
  // lookups that the compiler turns into vector code.
  std::uint32_t row_summands[kRgbWidth];
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = image.pixels + static_cast<std::ptrdiff_t>(y - top) * image.stride + (x0 - left);
    const int n = x1 - x0;
    for (int i = 0; i < n; ++i) row_summands[i] = summands[row[i]];
    const int s = kRgbWidth * y + x0;
    std::uint8_t *r = red + s, *g = green + s, *b = blue + s;
    for (int i = 0; i < n; ++i) {
      const std::uint32_t w = row_summands[i];
      r[i] = std::min<std::uint8_t>(static_cast<std::uint8_t>(std::min<std::uint8_t>(r[i], 63) + (w & 0xFF)), 63);
      g[i] = std::min<std::uint8_t>(static_cast<std::uint8_t>(std::min<std::uint8_t>(g[i], 63) + (w >> 8 & 0xFF)), 63);
      b[i] = std::min<std::uint8_t>(static_cast<std::uint8_t>(std::min<std::uint8_t>(b[i], 63) + (w >> 16)), 63);
    }
  }
  vpc::work(vpc::Work::rgb_add_pixel, static_cast<std::uint64_t>(image.width) * image.height);
}

}  // namespace xmshow
