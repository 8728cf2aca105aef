// "DROP1.DAT": the drop profile, 128 x 128 little-endian 16-bit heights of a round blob,
// 4000 (1 - r^2)^2 with r the distance from the centre over 64: smooth everywhere, zero at its
// rim and at the corners, and low enough (peak 4000, below 8191) that eight stacked drops
// never carry out of 16 bits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "assets/write_output.h"

std::vector<uint8_t> drop() {
  std::vector<uint8_t> d(128 * 128 * 2);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const double dx = (x - 63.5) / 64.0, dy = (y - 63.5) / 64.0;
      const double q = 1 - (dx * dx + dy * dy);
      const auto h = static_cast<uint16_t>(q > 0 ? std::lround(4000 * q * q) : 0);
      const size_t i = static_cast<size_t>(2 * (y * 128 + x));
      d[i] = static_cast<uint8_t>(h);
      d[i + 1] = static_cast<uint8_t>(h >> 8);
    }
  }
  return d;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_drop1_dat OUT\n");
    return 2;
  }
  return write_output("gen_drop1_dat", argv[1], drop());
}
