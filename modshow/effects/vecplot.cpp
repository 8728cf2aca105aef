// Part 13, the dot cloud: 300 points on a sphere, scaled per axis, turned about three axes and
// dropped onto the mode-13h screen without perspective, one dot each, redrawn once per
// vertical retrace. The near half is drawn lighter than the far half. Scales, angles and the
// centre come from the sync fields, and the part adds their velocities once per frame.
#include "modshow/effects/vecplot.h"

#include <cmath>
#include <numbers>

#include "modshow/effects/models.h"
#include "modshow/effects/parts.h"
#include "modshow/effects/reset.h"
#include "modshow/effects/retrace.h"
#include "modshow/effects/shared.h"
#include "modshow/effects/turn.h"
#include "modshow/kernel/sync.h"
#include "vpc/pc.h"

namespace modshow {

std::array<std::uint16_t, kVecPoints> vecprev{};

namespace {

constexpr std::int32_t kPart = 13;
constexpr std::uint8_t kNear = 30, kFar = 25;

std::array<std::int32_t, 256> table(double (*f)(double)) {
  std::array<std::int32_t, 256> t{};
  for (int k = 0; k < 256; ++k) {
    const long v = std::lround(256.0 * f(2.0 * std::numbers::pi * k / 256.0));
    t[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(v > 255 ? 255 : v < -255 ? -255 : v);
  }
  return t;
}

std::array<std::uint32_t, 200> rows() {
  std::array<std::uint32_t, 200> t{};
  for (std::uint32_t y = 0; y < 200; ++y) t[y] = 320 * y;
  return t;
}

const std::array<std::int32_t, 256> kSin = table([](double a) { return std::sin(a); });
const std::array<std::int32_t, 256> kCos = table([](double a) { return std::cos(a); });
const std::array<std::uint32_t, 200> kRows = rows();

}  // namespace

const std::array<std::int32_t, 256>& vecsin = kSin;
const std::array<std::int32_t, 256>& veccos = kCos;
const std::array<std::uint32_t, 200>& vecrowtab = kRows;

vecdot vecpoint(std::int32_t x, std::int32_t y, std::int32_t z, const vecview& v) {
  const auto at = [](const std::array<std::int32_t, 256>& t, std::int32_t a) {
    return t[static_cast<std::size_t>(a & 0xFF)];
  };
  const std::int32_t s1 = at(vecsin, v.a1), c1 = at(veccos, v.a1);
  const std::int32_t s2 = at(vecsin, v.a2), c2 = at(veccos, v.a2);
  const std::int32_t s3 = at(vecsin, v.a3), c3 = at(veccos, v.a3);
  const turned t = turn_ab(x, y, z, v.sx, v.sy, v.sz, c1, s1, c2, s2);
  vecdot d;
  d.row = lo16(wadd(t.z2 >> 14, v.ty));
  d.col = lo16(wadd(wsub(wmul(t.x2, c3), wmul(t.y1, s3)) >> 14, v.tx));
  d.near = lo16(wadd(wmul(t.x2, s3), wmul(t.y1, c3)) >> 8) >= 0;
  return d;
}

void vecframe(const vecview& v) {
  for (std::uint16_t& off : vecprev) {
    if (off != kVecOffScreen) vpc::vga_write8(off, 0);
  }
  for (int i = 0; i < kVecPoints; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const vecdot d = vecpoint(vecx[k], vecy[k], vecz[k], v);
    // A dot off the screen is not drawn, and the erase of the next frame passes it by.
    if (d.row < 0 || d.row >= 200 || d.col < 0 || d.col >= 320) {
      vecprev[k] = kVecOffScreen;
      continue;
    }
    const std::uint32_t off = vecrowtab[static_cast<std::size_t>(d.row)] + static_cast<std::uint32_t>(d.col);
    vecprev[k] = static_cast<std::uint16_t>(off);
    vpc::vga_write8(off, d.near ? kNear : kFar);
  }
  vpc::work(vpc::Work::dot_turned, kVecPoints);
  vpc::frame_presented();
}

void initvecplot() {}

void mainvecplot() {
  set_video_mode(0x13);
  getsync();
  while (partnum() == kPart) {
    vecview v;
    v.sx = sync[1];
    v.sy = sync[2];
    v.sz = sync[3];
    v.a1 = sync[7] & 0xFF;
    v.a2 = sync[8] & 0xFF;
    v.a3 = sync[9] & 0xFF;
    v.tx = static_cast<std::int16_t>(sync[13]);
    v.ty = static_cast<std::int16_t>(sync[14]);
    for (int f : {1, 2, 3, 7, 8, 9}) sync[f] = wadd(sync[f], sync[f + 3]);
    sync[13] = wadd(sync[13], sync[15]);
    sync[14] = wadd(sync[14], sync[16]);
    wait_retrace_end();
    wait_retrace_start();
    vecframe(v);
    getsync();
  }
}

void reset_vecplot() { vecprev.fill(0); }

}  // namespace modshow
