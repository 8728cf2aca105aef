// Helpers for the RGB scenes' built-in pictures: palette ramps of 6-bit colours (0-63 per
// component) through evenly spaced stops, palettes with their components reordered for the
// overlays that add them crosswise, and round glow sprites.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace xmshow {

// A plane row is three scan lines: on the 4:3 screen 1.8 times a pixel's width high.
inline constexpr double kRowAspect = 1.8;

struct colour6 {
  double r, g, b;
};

// Entries first .. first + count - 1 of a 768-byte palette from the first stop to the last.
// With `cyclic` the last stop runs back into the first, so entry first + count would equal it.
inline void colour_ramp(std::uint8_t* palette, int first, int count, std::initializer_list<colour6> stops,
                        bool cyclic = false) {
  std::vector<colour6> s(stops);
  if (cyclic) s.push_back(s.front());
  const int spans = static_cast<int>(s.size()) - 1;
  for (int i = 0; i < count; ++i) {
    const double t = spans == 0 ? 0.0 : static_cast<double>(i) * spans / (cyclic ? count : std::max(count - 1, 1));
    const int k = std::min(static_cast<int>(t), std::max(spans - 1, 0));
    const double f = spans == 0 ? 0.0 : t - k;
    const colour6& a = s[static_cast<std::size_t>(k)];
    const colour6& b = s[static_cast<std::size_t>(std::min(k + 1, spans))];
    const double c[3] = {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
    for (int ch = 0; ch < 3; ++ch)
      palette[3 * (first + i) + ch] = static_cast<std::uint8_t>(std::clamp(std::lround(c[ch]), 0L, 63L));
  }
}

// The palette with entry k's components taken from `rgb` in the order (first, second, third).
inline std::array<std::uint8_t, 768> reorder_components(const std::array<std::uint8_t, 768>& rgb, int first,
                                                        int second, int third) {
  std::array<std::uint8_t, 768> p{};
  for (std::size_t k = 0; k < 256; ++k) {
    p[3 * k] = rgb[3 * k + static_cast<std::size_t>(first)];
    p[3 * k + 1] = rgb[3 * k + static_cast<std::size_t>(second)];
    p[3 * k + 2] = rgb[3 * k + static_cast<std::size_t>(third)];
  }
  return p;
}

// A 100 x 50 sprite of colour indices 255 x intensity (clamped to 1), where `intensity` takes
// the offset (dx, dy) from the sprite's centre in square units and its length; faded to 0 at
// the sprite's border so that no edge shows.
template <class F>
std::array<std::uint8_t, 100 * 50> glow_sprite(F intensity) {
  std::array<std::uint8_t, 100 * 50> s{};
  for (int r = 0; r < 50; ++r)
    for (int q = 0; q < 100; ++q) {
      const double dx = q - 49.5, dy = (r - 24.5) * kRowAspect, rho = std::hypot(dx, dy);
      const double border = std::max(0.0, 1 - (dx / 50) * (dx / 50)) * std::max(0.0, 1 - (dy / 45) * (dy / 45));
      s[static_cast<std::size_t>(100 * r + q)] =
          static_cast<std::uint8_t>(std::lround(255 * std::min(1.0, intensity(dx, dy, rho) * border)));
    }
  return s;
}

}  // namespace xmshow
