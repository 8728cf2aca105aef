// The signed multiply table: entry b * 256 + a holds the low byte of (a * b) >> 7 with a and b
// read as signed bytes, so 8-bit blends and rotations need no multiplication.
#include "modshow/effects/shared.h"
#include "vpc/pc.h"

namespace modshow {

void makemul() {
  const auto t = vpc::mem(multableptr, kMultableBytes);
  for (std::uint32_t i = 0; i < kMultableBytes; ++i) {
    const auto a = static_cast<std::int8_t>(i & 0xFF);
    const auto b = static_cast<std::int8_t>(i >> 8);
    t[i] = static_cast<std::uint8_t>((a * b) >> 7);
  }
  vpc::work(vpc::Work::multable_entry, kMultableBytes);
}

}  // namespace modshow
