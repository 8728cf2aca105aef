// Additive overlays on the RGB planes, shared by the flares, the RGB picture and the RGB
// object's background and sprites: an indexed image whose palette colours are added into the
// planes channel by channel, each sum clamped at 63.
#pragma once
#include <cstdint>

namespace xmshow {

// Which palette component (0, 1 or 2) each plane takes.
struct component_order {
  int red, green, blue;
};

struct indexed_image {
  const std::uint8_t* pixels;   // row-major colour indices
  int width, height, stride;    // stride: bytes from one row to the next
  const std::uint8_t* palette;  // 256 entries of three 6-bit components
};

// Adds `image` with its top-left pixel at plane pixel (left, top): each palette component less
// `darkening` (0 where that goes below 0) into the plane `order` names, clamped at 63. Pixels
// outside the 320 x 200 planes are not drawn.
void add_indexed_image(const indexed_image& image, int left, int top, component_order order, int darkening = 0);

}  // namespace xmshow
