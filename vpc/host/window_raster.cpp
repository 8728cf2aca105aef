/*
 * Builds the shown raster from a frame. overscan_of picks the margins from the picture's size.
 * compose_raster then writes the top border lines, each picture row repeated row_lines times
 * between side margins in that row's colour, and the bottom lines.
 */
#include "vpc/host/window_raster.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vpc::host {

Overscan overscan_of(int width, int height) {
  Overscan o;
  // One character clock each side: 320 gives 4, 640 gives 8, 720 gives 9.
  o.side = width / 80;
  o.row_lines = height <= 240 ? 2 : 1;
  // 200 rows scan as 400 lines and take 7; 480 lines take 8.
  o.lines = height * o.row_lines >= 480 ? 8 : 7;
  return o;
}

void compose_raster(const Frame& f, Raster& out) {
  // An empty frame, or one with fewer pixels than width x height, leaves an empty raster.
  if (f.width <= 0 || f.height <= 0 || f.rgb.size() < static_cast<std::size_t>(f.width) * f.height * 3) {
    out = Raster{};
    return;
  }
  const Overscan o = overscan_of(f.width, f.height);
  out.width = f.width + 2 * o.side;
  out.height = f.height * o.row_lines + 2 * o.lines;
  const std::size_t stride = static_cast<std::size_t>(out.width) * 3;
  out.rgb.resize(stride * static_cast<std::size_t>(out.height));
  // Border colours count only when there is one per row; otherwise the margins stay black.
  const bool bordered = f.border.size() == static_cast<std::size_t>(f.height) && f.height > 0;
  auto colour = [&](int row) { return bordered ? f.border[static_cast<std::size_t>(row)] : std::array<std::uint8_t, 3>{}; };
  auto fill = [&](std::uint8_t* p, int pixels, const std::array<std::uint8_t, 3>& c) {
    for (int x = 0; x < pixels; ++x, p += 3) std::copy(c.begin(), c.end(), p);
  };
  std::uint8_t* line = out.rgb.data();
  for (int i = 0; i < o.lines; ++i, line += stride) fill(line, out.width, colour(0));
  const std::size_t picture_stride = static_cast<std::size_t>(f.width) * 3;
  for (int row = 0; row < f.height; ++row) {
    const auto c = colour(row);
    for (int i = 0; i < o.row_lines; ++i, line += stride) {
      fill(line, o.side, c);
      std::copy_n(f.rgb.data() + static_cast<std::size_t>(row) * picture_stride, picture_stride, line + o.side * 3);
      fill(line + o.side * 3 + picture_stride, o.side, c);
    }
  }
  for (int i = 0; i < o.lines; ++i, line += stride) fill(line, out.width, colour(f.height - 1));
}

}  // namespace vpc::host
