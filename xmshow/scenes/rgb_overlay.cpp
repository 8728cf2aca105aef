#include "xmshow/scenes/rgb_overlay.h"

#include <algorithm>

#include "vpc/pc.h"
#include "xmshow/scenes/rgb_display.h"

namespace xmshow {

void add_indexed_image(const indexed_image& image, int left, int top, component_order order, int darkening) {
  const auto red = rgb_plane(kRgbRed), green = rgb_plane(kRgbGreen), blue = rgb_plane(kRgbBlue);
  // The palette less the darkening, once for the whole image.
  std::uint8_t darkened[768];
  for (int i = 0; i < 768; ++i) darkened[i] = static_cast<std::uint8_t>(std::max(image.palette[i] - darkening, 0));
  const int x0 = std::max(left, 0), x1 = std::min(left + image.width, kRgbWidth);
  const int y0 = std::max(top, 0), y1 = std::min(top + image.height, kRgbHeight);
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = image.pixels + static_cast<std::ptrdiff_t>(y - top) * image.stride;
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* c = &darkened[3 * row[x - left]];
      const int s = kRgbWidth * y + x;
      red[s] = static_cast<std::uint8_t>(std::min(red[s] + c[order.red], 63));
      green[s] = static_cast<std::uint8_t>(std::min(green[s] + c[order.green], 63));
      blue[s] = static_cast<std::uint8_t>(std::min(blue[s] + c[order.blue], 63));
    }
  }
  vpc::work(vpc::Work::effect_pixel, static_cast<std::uint64_t>(image.width) * image.height);
}

}  // namespace xmshow
