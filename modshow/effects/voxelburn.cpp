// Parts 6 and 7, "voxelfire" and "voxelclouds": the voxel flight in a frame that is never
// cleared, rising as flames or sinking as smoke.
#include <algorithm>
#include <cstring>

#include "modshow/effects/parts.h"
#include "modshow/effects/retrace.h"
#include "modshow/effects/shared.h"
#include "modshow/effects/voxel.h"
#include "modshow/kernel/sync.h"
#include "modshow/kernel/timebase.h"
#include "vpc/pc.h"

namespace modshow {

namespace {

constexpr std::uint32_t kBurnStart = kFrameW;               // row 1
constexpr std::uint32_t kBurnCount = kFrameBytes - kFrameW;  // 63680
constexpr std::int32_t kRise = -319;
constexpr std::int32_t kSink = 321;
constexpr std::uint32_t kClearBytes = 65536;

// The picture of the previous frame filled down, filtered and copied to the screen.
template <std::int32_t K>
void burnshow() {
  filldown();
  burnpass(kBurnStart, kBurnCount, K);
  vpc::vga_write_block(0, vpc::mem(scrbuffptrp, kFrameBytes).data(), kFrameBytes);
}

}  // namespace

void burnpass(std::uint32_t p0, std::uint32_t n, std::int32_t k) {
  // The bytes the pass touches: from min(p0, p0 + k) to max(p0 + n + 1, p0 + n - 1 + k).
  const std::int64_t lo = std::min<std::int64_t>(p0, std::int64_t{p0} + k);
  const std::int64_t hi = std::max<std::int64_t>(std::int64_t{p0} + n + 1, std::int64_t{p0} + n - 1 + k);
  const auto f = vpc::mem(scrbuffptrp + static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi - lo + 1));
  std::uint8_t* base = f.data() - lo;
  auto one = [&](std::uint32_t p) {
    std::uint8_t& out = base[std::int64_t{p} + k];
    const unsigned t = (out >> 2) + (base[p] >> 2) + (base[p + 1] >> 2) + (base[p + 2] >> 2);
    out = static_cast<std::uint8_t>(t == 0 ? 0 : t - 1);
  };
  // Four positions a step: the four bytes are quartered together (the low two bits of each
  // masked off, then one shift) and summed byte-wise; no sum exceeds 4 x 63, so no byte
  // carries into the next. Unless the offset is 1..5, no position of a step reads a byte that
  // an earlier position of the same step writes, so the result is that of one at a time.
  auto quarters = [](const std::uint8_t* at) {
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return (v & 0xFCFCFCFCu) >> 2;
  };
  std::uint32_t p = p0;
  const std::uint32_t end = p0 + n;
  if (k <= 0 || k >= 6) {
    for (; p + 4 <= end; p += 4) {
      std::uint8_t* out = base + (std::int64_t{p} + k);
      const std::uint32_t t = quarters(out) + quarters(base + p) + quarters(base + p + 1) + quarters(base + p + 2);
      // Less one in every byte that is not 0.
      const std::uint32_t nonzero = ((t | ((t & 0x7F7F7F7Fu) + 0x7F7F7F7Fu)) & 0x80808080u) >> 7;
      const std::uint32_t r = t - nonzero;
      std::memcpy(out, &r, 4);
    }
  }
  for (; p < end; ++p) one(p);
  vpc::work(vpc::Work::burn_quad, n / 4);
}

void filldown() {
  const auto frame = vpc::mem(scrbuffptrp, kFrameBytes);
  fillcolumns(frame.data(), frame.data());
  vpc::work(vpc::Work::column_fill_pixel, kFrameBytes);
}

void initvoxelfire() {}
void initvoxelclouds() {}
void mainvoxelfire() { voxelflight(6, kClearBytes, &burnshow<kRise>); }
void mainvoxelclouds() { voxelflight(7, kClearBytes, &burnshow<kSink>); }

}  // namespace modshow
