#include "xmshow/scenes/overlay.h"

#include <algorithm>
#include <iterator>

#include "vpc/pc.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/show/dos_blocks.h"

namespace xmshow {

namespace {

// One row with a fixed count and no branch: the select runs on vector lanes.
template <int N>
void overlay_row(std::uint8_t* __restrict dst, const std::uint8_t* __restrict src) {
  for (int c = 0; c < N; ++c) {
    const std::uint8_t keep = static_cast<std::uint8_t>(-static_cast<int>(src[c] == 0));
    dst[c] = static_cast<std::uint8_t>((src[c] & ~keep) | (dst[c] & keep));
  }
}

}  // namespace

void overlay_renderbuf(std::uint32_t offset) {
  std::uint8_t* const frame = vpc::mem(block_selectors[0], 0, kPictureBytes).data();
  for (int r = 0; r < kWindowHeight; ++r) {
    const std::uint64_t start = std::uint64_t{offset} + std::uint64_t{kRenderWidth} * static_cast<std::uint64_t>(r);
    if (start >= kRenderBytes) break;  // this row and every later one lie past the buffer
    const auto n = static_cast<int>(std::min<std::uint64_t>(kWindowWidth, kRenderBytes - start));
    const std::uint8_t* src = render_buffer + start;
    std::uint8_t* dst = frame + r * kWindowWidth;
    if (n == kWindowWidth) {
      overlay_row<kWindowWidth>(dst, src);
    } else {
      for (int c = 0; c < n; ++c) dst[c] = src[c] != 0 ? src[c] : dst[c];
    }
  }
  std::fill(std::begin(render_buffer), std::end(render_buffer), std::uint8_t{0});
  // A byte tested and copied where it is set (an effect pixel), then the buffer cleared.
  vpc::work(vpc::Work::effect_pixel, kWindowBytes);
  vpc::work(vpc::Work::memory_byte, kRenderBytes);
}

}  // namespace xmshow
