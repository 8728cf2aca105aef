// The filler's two division tables, built once from their rule.
#include <cstdint>

#include "modshow/effects/trian.h"

namespace modshow {

namespace {

// Entry d*64 + h + kDivCentre holds (d*65536 + 32767) / h, truncated, for d in -256..255 and h in
// 0..63, with h = 0 divided as 1; e.g. d = 1, h = 2 gives 98303 / 2 = 49151.
std::array<std::int32_t, kDivEntries> build_divs() {
  std::array<std::int32_t, kDivEntries> t{};
  for (int d = -256; d <= 255; ++d) {
    for (int h = 0; h < 64; ++h) {
      const std::int32_t num = d * 65536 + 32767;
      t[static_cast<std::size_t>(d * 64 + h + kDivCentre)] = num / (h > 0 ? h : 1);
    }
  }
  return t;
}

std::array<std::uint32_t, kDivEntries> build_rdivs() {
  std::array<std::uint32_t, kDivEntries> t{};
  for (int q = -256; q <= 255; ++q) {
    for (int n = 0; n < 64; ++n) {
      const std::int32_t step = q * 65536 / (n > 0 ? n : 1);
      const auto v = static_cast<std::uint32_t>(step);
      // The 16.16 quotient is stored with its halves swapped: q = 1, n = 4 gives 16384, stored as
      // 40000000h.
      t[static_cast<std::size_t>(q * 64 + n + kDivCentre)] = (v << 16) | (v >> 16);
    }
  }
  return t;
}

const std::array<std::int32_t, kDivEntries> kDivs = build_divs();
const std::array<std::uint32_t, kDivEntries> kRdivs = build_rdivs();

}  // namespace

const std::array<std::int32_t, kDivEntries>& DIVS = kDivs;
const std::array<std::uint32_t, kDivEntries>& RDIVS = kRdivs;

}  // namespace modshow
