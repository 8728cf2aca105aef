// "LIGHTTAB.DAT": the drop parts' light table, 256 x 256 colours 0..63. Row = vertical slope
// byte (height minus the height below, + 128), column = horizontal slope byte (height to the
// right minus height, + 128). The surface normal of that slope is lit from the upper left with
// a diffuse term and a highlight; toward the steepest slopes every entry settles to one dim
// value, so the table tiles in both axes (it is also an object's environment texture).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "assets/write_output.h"

namespace {

constexpr double kDepth = 40.0;  // slope units per unit of normal z
constexpr double kEdge = 4.0;    // the colour of the steepest slopes

double smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

}  // namespace

std::vector<uint8_t> lighttab() {
  std::vector<uint8_t> t(65536);
  const double l[3] = {-0.5, -0.5, 0.7071};  // toward the light: left, up, out of the screen
  for (int row = 0; row < 256; ++row) {
    for (int col = 0; col < 256; ++col) {
      const double sx = col - 128;  // dz/dx
      const double sy = row - 128;  // -dz/dy
      double n[3] = {-sx, sy, kDepth};
      const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      for (double& c : n) c /= len;
      const double diffuse = std::max(0.0, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
      // Highlight: the light reflected about the normal, seen from straight in front.
      const double reflect_z = 2 * diffuse * n[2] - l[2];
      const double highlight = std::pow(std::max(0.0, reflect_z), 24);
      const double lit = 5 + 40 * diffuse + 22 * highlight;
      const double edge = smoothstep(0.7, 1.0, std::max(std::abs(sx), std::abs(sy)) / 128.0);
      const double v = lit * (1 - edge) + kEdge * edge;
      t[static_cast<size_t>(row * 256 + col)] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 63.0)));
    }
  }
  return t;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_lighttab_dat OUT\n");
    return 2;
  }
  return write_output("gen_lighttab_dat", argv[1], lighttab());
}
