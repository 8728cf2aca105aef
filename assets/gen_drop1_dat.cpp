// "DROP1.DAT": the drop profile, 128 x 128 little-endian 16-bit heights of a round blob,
// 2500 (1 - r^2)^2 with r the distance from the centre over 64: smooth everywhere, zero at its
// rim and at the corners. The drop parts shade by the height step to the next pixel, kept in
// one signed byte: the steepest step of this profile is about 60, so where two drops overlap
// their steps add up to at most about 120 and never wrap into the opposite slope. A disc about
// 70 pixels across stands above the shading threshold 1241, its edge tilted about 56 degrees
// toward the viewer. Eight stacked drops (peak 20000) never carry out of 16 bits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "assets/write_output.h"

constexpr double kPeak = 2500;

std::vector<uint8_t> drop() {
  std::vector<uint8_t> d(128 * 128 * 2);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const double dx = (x - 63.5) / 64.0, dy = (y - 63.5) / 64.0;
      const double q = 1 - (dx * dx + dy * dy);
      const auto h = static_cast<uint16_t>(q > 0 ? std::lround(kPeak * q * q) : 0);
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
