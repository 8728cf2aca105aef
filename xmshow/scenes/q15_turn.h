// The turn and perspective of the RGB scenes' 3D points (the flares and the RGB object): three
// rotations by Q15 sines and cosines from q15_sine_table, then a division by depth. Products
// and divisions are taken in 32 bits: 256 times a turned coordinate does not fit in 16.
#pragma once
#include <cstdint>

#include "xmshow/scenes/rgb_display.h"

namespace xmshow {

struct point3 {
  std::int32_t x, y, z;
};

struct screen_point {
  std::int32_t x, y;
};

// Sines and cosines of the three angles (steps of 1/512 turn, 0-511).
struct q15_turn {
  std::int32_t sa, ca, sb, cb, sc, cc;
};

inline q15_turn q15_turn_at(unsigned a, unsigned b, unsigned c) {
  const auto& t = q15_sine_table;
  return {t[a & 511], t[(a & 511) + 128], t[b & 511], t[(b & 511) + 128], t[c & 511], t[(c & 511) + 128]};
}

// The Q15 product: p q shifted right arithmetically by 15 (rounded toward minus infinity).
inline std::int32_t q15_mul(std::int32_t p, std::int32_t q) {
  return static_cast<std::int32_t>((std::int64_t{p} * q) >> 15);
}

// About z by a, then about x by b, then about y by c.
inline point3 q15_rotate(const point3& p, const q15_turn& t) {
  const std::int32_t x1 = q15_mul(p.x, t.ca) - q15_mul(p.y, t.sa);
  const std::int32_t y1 = q15_mul(p.x, t.sa) + q15_mul(p.y, t.ca);
  const std::int32_t y2 = q15_mul(y1, t.cb) - q15_mul(p.z, t.sb);
  const std::int32_t z1 = q15_mul(y1, t.sb) + q15_mul(p.z, t.cb);
  const std::int32_t x2 = q15_mul(x1, t.cc) - q15_mul(z1, t.sc);
  const std::int32_t z2 = q15_mul(x1, t.sc) + q15_mul(z1, t.cc);
  return {x2, y2, z2};
}

// d = z + depth, 1 when that is 0; (256 x / d + cx, 256 y / d + cy), divisions toward zero.
inline screen_point q15_project(const point3& r, std::int32_t depth, std::int32_t cx, std::int32_t cy) {
  std::int32_t d = r.z + depth;
  if (d == 0) d = 1;
  return {256 * r.x / d + cx, 256 * r.y / d + cy};
}

}  // namespace xmshow
