// The lens part's data: a retro landscape picture (a sky of colours 0..31 with a striped sun
// over a checkered floor of colours 32..63), its palette in four banks of rising brightness,
// the lens outline by rows, the magnifying displacement and tint tables and the bounce path.
#include <cmath>

#include "modshow/effects/lens.h"

namespace modshow {

namespace {

constexpr int kHorizon = 100;

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

void put(std::array<std::uint8_t, 768>& pal, int k, Rgb c) {
  pal[3 * k] = static_cast<std::uint8_t>(std::lround(std::fmin(63, c.r)));
  pal[3 * k + 1] = static_cast<std::uint8_t>(std::lround(std::fmin(63, c.g)));
  pal[3 * k + 2] = static_cast<std::uint8_t>(std::lround(std::fmin(63, c.b)));
}

void make_palette(lensdata& d) {
  std::array<Rgb, 64> base{};
  for (int k = 0; k < 32; ++k) {  // sky: night blue through magenta to orange at the horizon
    const double t = k / 31.0;
    base[k] = t < 0.5 ? mix({2, 2, 14}, {36, 6, 34}, t * 2) : mix({36, 6, 34}, {63, 36, 8}, (t - 0.5) * 2);
  }
  for (int k = 0; k < 16; ++k) {  // floor squares, dark and light, fading into the haze
    const double t = k / 15.0;
    base[32 + k] = mix({20, 6, 24}, {4, 2, 12}, t);
    base[48 + k] = mix({40, 26, 48}, {10, 40, 54}, t);
  }
  const double lift[4] = {0, 0.18, 0.18, 0.5};
  for (int bank = 0; bank < 4; ++bank)
    for (int k = 0; k < 64; ++k) put(d.pal, 64 * bank + k, mix(base[k], {63, 63, 63}, lift[bank]));
}

void make_picture(lensdata& d) {
  for (int y = 0; y < kLensPicRows; ++y)
    for (int x = 0; x < 320; ++x) {
      std::uint8_t c;
      if (y < kHorizon) {
        c = static_cast<std::uint8_t>(std::lround(31.0 * y / (kHorizon - 1)));
        // The sun: a disc of horizon colours cut by widening stripes toward its lower edge.
        const double dx = x - 160, dy = y - 70;
        if (dx * dx + dy * dy < 45 * 45) {
          const int band = (y - 40) / 6;
          const bool cut = y > 60 && (y % 6) < band - 2;
          if (!cut) c = static_cast<std::uint8_t>(26 + std::min(5, std::max(0, (y - 25) / 9)));
        }
      } else {
        // Floor: squares in perspective, a row z = 3000 / (y - horizon + 8).
        const double z = 3000.0 / (y - kHorizon + 8);
        const double u = (x - 160) * z / 160.0;
        const bool light = ((static_cast<int>(std::floor(u / 24)) + static_cast<int>(std::floor(z / 24))) & 1) != 0;
        const int haze = std::min(15, static_cast<int>(z / 22));
        c = static_cast<std::uint8_t>((light ? 48 : 32) + haze);
      }
      d.pic[static_cast<std::size_t>(y * 320 + x)] = c;
    }
}

void make_rows(lensdata& d) {
  struct Run {
    int value, count;
  };
  static constexpr Run kRuns[] = {
      {8, 1},  {20, 1}, {22, 1}, {24, 1}, {28, 1}, {30, 1}, {32, 2}, {34, 1}, {36, 1}, {38, 2},
      {40, 1}, {42, 2}, {44, 2}, {46, 2}, {48, 2}, {50, 3}, {52, 3}, {54, 3}, {56, 3}, {58, 5},
      {60, 5}, {62, 7}, {64, 27}, {62, 4}, {60, 7}, {58, 7}, {56, 3}, {54, 3}, {52, 3}, {50, 3},
      {48, 2}, {46, 1}, {44, 3}, {42, 2}, {40, 1}, {38, 2}, {36, 1}, {34, 1}, {32, 2}, {30, 1},
      {28, 1}, {24, 1}, {22, 1}, {20, 1}, {8, 1}};
  std::size_t r = 0;
  for (const Run& run : kRuns)
    for (int k = 0; k < run.count && r < d.rows.size(); ++k) d.rows[r++] = static_cast<std::uint16_t>(run.value);
}

// Magnification: a lens pixel at distance rho (0 at the centre, 1 at the rim) shows the point
// at rho (0.6 + 0.4 rho^2) from the centre: 1.67 times larger in the middle, unbent at the rim.
// The tint lifts the inside one bank, the upper-left rim and a highlight spot three banks, and
// leaves the lower-right rim unlit.
void make_map_and_tint(lensdata& d) {
  for (int r = 0; r < kLensSize; ++r)
    for (int c = 0; c < kLensSize; ++c) {
      const double dx = c - 63.5, dy = r - 63.5;
      const double rho = std::sqrt(dx * dx + dy * dy) / 64.0;
      const double m = rho < 1 ? 0.6 + 0.4 * rho * rho : 1.0;
      const long sx = std::lround(63.5 + dx * m), sy = std::lround(63.5 + dy * m);
      const std::size_t i = static_cast<std::size_t>(r * kLensSize + c);
      d.map[i] = static_cast<std::uint16_t>(sy * 320 + sx);
      const double hx = dx / 64 + 0.38, hy = dy / 64 + 0.38;
      std::uint8_t tint = 0x40;
      if (rho > 0.9) tint = dx + dy < 0 ? 0xC0 : 0x00;
      if (hx * hx + hy * hy < 0.13 * 0.13) tint = 0xC0;
      d.tint[i] = tint;
    }
}

// The row path: falls from 200 to the top in 36 frames, rests there, bounces four times down to
// 120 and back (arcs of 116, 116, 116 and 115 frames, each starting at the top), and rises
// back to 200 over the last 36 frames.
void make_path(lensdata& d) {
  constexpr int kRestEnd = 61, kRiseStart = kLensFrames - 36;
  for (int k = 0; k < kRestEnd; ++k)
    d.path[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::fmax(0, 200 - std::ceil(45.0 * k / 8)));
  int k = kRestEnd;
  for (const int len : {116, 116, 116, 115})
    for (int i = 0; i < len; ++i, ++k) {
      const double t = static_cast<double>(i) / len;
      d.path[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::lround(480 * t * (1 - t)));
    }
  for (; k < kLensFrames; ++k)
    d.path[static_cast<std::size_t>(k)] =
        static_cast<std::uint8_t>(std::fmin(200, std::ceil(45.0 * (k - kRiseStart + 1) / 8)));
}

}  // namespace

const lensdata& lens_data() {
  static const lensdata d = [] {
    lensdata x{};
    make_palette(x);
    make_picture(x);
    make_rows(x);
    make_map_and_tint(x);
    make_path(x);
    return x;
  }();
  return d;
}

}  // namespace modshow
