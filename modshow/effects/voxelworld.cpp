// The voxel world's tables and landscape, built once in the init pass.
#include <cmath>
#include <cstring>

#include "modshow/effects/parts.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/voxel.h"
#include "modshow/kernel/services.h"
#include "vpc/pc.h"

namespace modshow {

namespace {

// The generator's stored words: seed, multiplier, increment.
constexpr std::uint32_t kLandseed[3] = {22204, 9645, 9643};
// Seed of the generator, cut to 16 bits after each step. It is reseeded by `makelandscape` and
// `reset_voxel`.
std::uint32_t landrand = kLandseed[0];

// 256 steps a turn with amplitude 256. Unlike the dot cloud's tables, the peaks are not clamped,
// so entries reach 256 and -256.
std::array<std::int16_t, 256> make_wave(double phase) {
  std::array<std::int16_t, 256> t{};
  for (int k = 0; k < 256; ++k)
    t[static_cast<std::size_t>(k)] =
        static_cast<std::int16_t>(std::lround(256.0 * std::sin(2.0 * M_PI * k / 256.0 + phase)));
  return t;
}

std::span<std::uint8_t> land() { return vpc::mem(landscapeptr, kLandBytes); }

void setheight(int x, int y, std::uint16_t h) {
  // Coordinates wrap, so x or y = 256 from the outermost square writes column or row 0. Heights
  // are stored little-endian.
  const std::uint32_t i = static_cast<std::uint32_t>(((y & 255) << 8) | (x & 255)) * 2;
  auto l = land();
  l[i] = static_cast<std::uint8_t>(h);
  l[i + 1] = static_cast<std::uint8_t>(h >> 8);
}

}  // namespace

std::uint32_t landscapeptr = 0;
std::uint32_t landscapeseg = 0;
std::uint32_t lighttabptr = 0;
std::uint32_t div352ptr = 0;
std::uint32_t div32ptr = 0;
const std::array<std::int16_t, 256> voxsin = make_wave(0.0);
const std::array<std::int16_t, 256> voxcos = make_wave(M_PI / 2);
voxcamera cam;
std::array<std::uint8_t, kFrameW> ybuf{};
std::int32_t spanw = 0;

void reset_voxel() {
  landscapeptr = landscapeseg = lighttabptr = div352ptr = div32ptr = 0;
  landrand = kLandseed[0];
  cam = voxcamera{};
  ybuf.fill(0);
  spanw = 0;
}

std::int16_t div352(int i, int d) {
  const auto t = vpc::mem(div352ptr, kDiv352Bytes);
  const std::size_t at = static_cast<std::size_t>(((i + kLateral) * kDepths + d) * 2);
  return static_cast<std::int16_t>(t[at] | t[at + 1] << 8);
}

std::int8_t div32(int z, int d) {
  const auto t = vpc::mem(div32ptr, kDiv32Bytes);
  return static_cast<std::int8_t>(t[static_cast<std::size_t>((z - kDiv32Low) * kDepths + d)]);
}

std::uint16_t landheight(int x, int y) {
  const auto l = land();
  const std::size_t i = static_cast<std::size_t>(((y & 255) << 8) | (x & 255)) * 2;
  return static_cast<std::uint16_t>(l[i] | l[i + 1] << 8);
}

void makediv352() {
  auto t = vpc::mem(div352ptr, kDiv352Bytes);
  for (int i = -kLateral; i <= kLateral; ++i) {
    for (int d = 0; d < kDepths; ++d) {
      // Left column of a span. For example, i = 10 and d = 5 give 3520 / 11 + 160 = 480. The
      // division truncates toward zero.
      const int v = 352 * i / (2 * d + 1) + 160;
      const std::size_t at = static_cast<std::size_t>(((i + kLateral) * kDepths + d) * 2);
      t[at] = static_cast<std::uint8_t>(v);
      t[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  }
}

void makediv32() {
  auto t = vpc::mem(div32ptr, kDiv32Bytes);
  for (int z = kDiv32Low; z <= kDiv32High; ++z) {
    for (int d = 0; d < kDepths; ++d) {
      // Screen rows from the centre for z at depth d. For example, z = 84 and d = 20 give 2688 /
      // 41 = 65. Larger results clamp to -128..127.
      const int v = std::clamp(32 * z / (2 * d + 1), -128, 127);
      t[static_cast<std::size_t>((z - kDiv32Low) * kDepths + d)] = static_cast<std::uint8_t>(v);
    }
  }
}

// A new height from the sum of `count` corner heights: their average plus an offset in
// (-size / count, size / count], the offset drawn from the generator, clamped to 1..2043. The
// generator steps on each call (the low 16 bits of seed x multiplier + increment become the
// next seed), so the landscape has no mirror symmetry.
std::uint16_t landoffset(std::int32_t sum, std::int32_t count, std::int32_t size) {
  const std::uint32_t r = landrand * kLandseed[1] + kLandseed[2];
  landrand = r & 0xFFFF;
  const std::int32_t span = 2 * size;
  // off is 0..2 size - 1, so num lies in sum - size + 1 .. sum + size. The span test keeps a zero
  // size from dividing by zero.
  const std::int32_t off = span > 0 ? static_cast<std::int32_t>(r % static_cast<std::uint32_t>(span)) : 0;
  const std::int32_t num = sum + size - off;
  // Floor division: a sum below the offset gives a low height, not a wrapped huge one.
  std::int32_t v = num / count;
  if (num % count != 0 && num < 0) --v;
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, kMinHeight, kMaxHeight));
}

void subdivide(int x1, int y1, int x2, int y2) {
  // Only squares arrive here, halving from 256 down to width 1.
  if (x2 - x1 < 2 && y2 - y1 < 2) return;
  // Corner reads wrap, so the first call's four corners all read the seeded point (0, 0).
  const std::int32_t a = landheight(x1, y1), b = landheight(x1, y2), c = landheight(x2, y1),
                     e = landheight(x2, y2);
  const int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
  // For the whole map this is 512 x 20 / 3 = 3413, halving with each level.
  const std::int32_t size = ((x2 - x1) + (y2 - y1)) * 20 / 3;
  auto edge = [&](int x, int y, std::int32_t sum) {
    // An edge point shared with an earlier square keeps its first value, and the generator does
    // not step for it. A set height is never 0, since heights clamp to 1 and up.
    if (landheight(x, y) == 0) setheight(x, y, landoffset(sum, 2, size));
  };
  edge(mx, y1, a + c);
  edge(x1, my, a + b);
  edge(x2, my, c + e);
  edge(mx, y2, b + e);
  setheight(mx, my, landoffset(a + b + c + e, 4, size));
  // Recursion is depth first, in the order top-left, top-right, bottom-left, bottom-right. That
  // order decides which square sets each shared edge, and so it fixes the whole map.
  subdivide(x1, y1, mx, my);
  subdivide(mx, y1, x2, my);
  subdivide(x1, my, mx, y2);
  subdivide(mx, my, x2, y2);
}

void makelandscape() {
  auto l = land();
  // Zero marks an unset point for subdivide's edge test.
  std::fill(l.begin(), l.end(), std::uint8_t{0});
  vpc::work(vpc::Work::memory_byte, l.size());
  setheight(0, 0, 1600);
  // Reseeding makes every build give the same landscape.
  landrand = kLandseed[0];
  subdivide(0, 0, kLandSize, kLandSize);
  vpc::work(vpc::Work::land_point, kLandSize * kLandSize);
}

void loadlightvox() {
  const std::uint32_t f = openfile("LIGHTVOX.DAT");
  // Needs lighttabptr allocated, which initvoxel does first.
  readfile(f, lighttabptr, kLightvoxBytes);
  closefile(f);
}

void initvoxel() {
  lighttabptr = getmem_or_die(kLightvoxBytes);
  landscapeptr = getmem_or_die(kLandBytes);
  landscapeseg = makeglobseg(landscapeptr).selector;
  div352ptr = getmem_or_die(kDiv352Bytes);
  div32ptr = getmem_or_die(kDiv32Bytes);
  // All buffers are allocated before any table, the landscape or the light table is written into
  // them.
  makediv32();
  makediv352();
  makelandscape();
  loadlightvox();
}

}  // namespace modshow
