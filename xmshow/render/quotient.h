// Integer quotients truncated toward zero, computed in double: exact over the stated range and
// much faster than the integer divide, which the rasteriser needs for every edge and column.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>

namespace xmshow {

// 1 / b made larger by a factor 1 + 2^-40, for divisors 1 to kReciprocals - 1 (entry 0 unused).
inline constexpr int kReciprocals = 1024;
inline constexpr std::array<double, kReciprocals> kReciprocal = [] {
  std::array<double, kReciprocals> r{};
  for (int b = 1; b < kReciprocals; ++b) r[b] = 1.0 / b * (1.0 + 0x1p-40);
  return r;
}();

// a / b truncated toward zero, for -2^31 <= a < 2^31 and 0 < b < 2^16. The double quotient is
// within 2^-20 of the true one, which lies either on a whole number or at least 1/b from one,
// so truncating it gives the integer quotient. Small divisors, the common case (edges and
// columns a few pixels long), multiply by the tabled reciprocal instead. Its enlargement
// outweighs the two roundings (of 1 / b and of the product, each under 2^-52), so the product
// never falls short of the quotient q in size, and it exceeds it by less than
// |q| 2^-39.8 < 2^31 / b x 2^-39.8 < 1 / b: not enough to reach the next whole number.
[[gnu::always_inline]] inline std::int32_t truncated_quotient(std::int64_t a, std::int32_t b) {
  const auto numerator = static_cast<double>(a);
  if (b < kReciprocals) return static_cast<std::int32_t>(numerator * kReciprocal[b]);
  return static_cast<std::int32_t>(numerator / static_cast<double>(b));
}

}  // namespace xmshow
