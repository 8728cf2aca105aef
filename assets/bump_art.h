// Our stand-in data for the two-light bump map, built by rule when the program starts: the
// three light paths (closed curves in screen coordinates) and the brightness curve that turns
// a summed light value 0-512 into a colour index of the picture's palette.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace art::bump {

struct point {
  std::int16_t x, y;
};

// N points of x = cx + ax sin(fx t + px), y = cy + ay sin(fy t + py), t once round a turn.
template <std::size_t N>
std::array<point, N> lissajous(double cx, double ax, double fx, double px, double cy, double ay, double fy, double py) {
  constexpr double kPi = 3.14159265358979323846;
  std::array<point, N> path{};
  for (std::size_t i = 0; i < N; ++i) {
    const double t = 2 * kPi * static_cast<double>(i) / N;
    path[i].x = static_cast<std::int16_t>(std::lround(cx + ax * std::sin(fx * t + px)));
    path[i].y = static_cast<std::int16_t>(std::lround(cy + ay * std::sin(fy * t + py)));
  }
  return path;
}

// Path 1 sweeps the whole picture (x 8-312, y 23-177), path 2 a figure of eight over the middle
// (x 65-255, y 11-189), path 3 rounds the emblem's rim.
inline std::array<point, 300> path_1() { return lissajous<300>(160, 152, 2, 0, 100, 77, 3, 0.785398163397448); }
inline std::array<point, 100> path_2() { return lissajous<100>(160, 95, 1, 1.5707963267948966, 100, 89, 2, 0); }
inline std::array<point, 75> path_3() { return lissajous<75>(160, 84, 1, 0, 100, 66, 1, 1.5707963267948966); }

// 513 entries, straight between anchor values: steep in the lower half, flattening toward the
// top, never falling; 254 from 497 on.
inline std::array<std::uint16_t, 513> brightness_curve() {
  struct anchor {
    int at, value;
  };
  static constexpr anchor kAnchors[] = {{0, 24},    {32, 44},   {64, 72},   {96, 107},  {128, 144}, {192, 196},
                                        {256, 222}, {384, 245}, {448, 250}, {497, 254}, {512, 254}};
  std::array<std::uint16_t, 513> curve{};
  for (std::size_t k = 0; k + 1 < std::size(kAnchors); ++k) {
    const anchor a = kAnchors[k], b = kAnchors[k + 1];
    for (int s = a.at; s <= b.at; ++s)
      curve[static_cast<std::size_t>(s)] =
          static_cast<std::uint16_t>(a.value + ((b.value - a.value) * (s - a.at) + (b.at - a.at) / 2) / (b.at - a.at));
  }
  return curve;
}

}  // namespace art::bump
