// The fixed-point turn shared by the object renderer and the dot cloud: a point scaled per axis,
// turned about the x axis and then the y axis, with 32-bit wrapping products, arithmetic
// shifts and every stored result cut to a signed 16-bit value.
#pragma once
#include <cstdint>

namespace modshow {

inline std::int32_t wmul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t wadd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wsub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int16_t lo16(std::int32_t v) { return static_cast<std::int16_t>(v); }

struct turned {
  std::int16_t y1;  // after the turn about x
  std::int16_t x2;  // after the turn about y
  std::int32_t z2;  // (x sx sin_b >> 7) + z1 cos_b, before its final shift
};

// (x, y, z) scaled by (sx, sy, sz), turned by a about x and by b about y; cos and sin of the
// two angles from the caller's tables.
inline turned turn_ab(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t sx,
                      std::int32_t sy, std::int32_t sz, std::int32_t cos_a, std::int32_t sin_a,
                      std::int32_t cos_b, std::int32_t sin_b) {
  const std::int32_t ys = wmul(y, sy);
  const std::int32_t zs = wmul(z, sz);
  const std::int32_t xs = wmul(x, sx);
  turned t;
  t.y1 = lo16(wadd(wmul(ys, cos_a), wmul(zs, sin_a)) >> 15);
  const std::int16_t z1 = lo16(wsub(wmul(zs, cos_a), wmul(ys, sin_a)) >> 15);
  t.x2 = lo16(wsub(wmul(xs, cos_b) >> 7, wmul(z1, sin_b)) >> 8);
  t.z2 = wadd(wmul(xs, sin_b) >> 7, wmul(z1, cos_b));
  return t;
}

}  // namespace modshow
