// The built-in texture is a tiling plasma of whole-period sines whose value runs three times through
// a cyclic palette (navy, violet, magenta, orange, amber, pale yellow, teal), so that it reads
// as smooth coloured bands. The fixed map pulls it into a swirl that turns hardest in the
// middle, where a lens magnifies it; scrolled, the bands stream through the whirl. The morph
// goes from the texture laid flat to a tunnel (two turns of the texture around, depth as
// 2400 / radius), so that the plane bends into a tunnel that the row scroll then flies down.
#include "xmshow/scenes/distortion.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "vpc/pc.h"
#include "xmshow/scenes/rgb_art.h"
#include "xmshow/scenes/rgb_display.h"
#include "xmshow/show/show.h"

namespace xmshow {

namespace {

constexpr double kPi = std::numbers::pi;

std::array<std::uint8_t, 65536> make_texture() {
  std::array<std::uint8_t, 65536> t{};
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double a = 2 * kPi / 256;
      const double f = std::sin(a * 2 * x) + std::sin(a * 3 * y) + std::sin(a * (x + 2 * y)) +
                       0.6 * std::sin(a * (3 * x - y) + 1.3 * std::sin(a * y));
      const double band = (f + 3.6) / 7.2 * 3;  // three turns of the palette
      t[static_cast<std::size_t>(256 * y + x)] = static_cast<std::uint8_t>(static_cast<int>(band * 256) & 255);
    }
  return t;
}

std::array<std::uint8_t, 768> make_palette() {
  std::array<std::uint8_t, 768> p{};
  colour_ramp(p.data(), 0, 256,
              {{2, 3, 14}, {14, 4, 30}, {40, 6, 34}, {60, 22, 12}, {63, 48, 10}, {63, 63, 40}, {20, 46, 44},
               {4, 18, 34}},
              true);
  return p;
}

// A map entry from texture coordinates: column in the low byte, row in the high byte.
std::uint16_t entry(double column, double row) {
  const auto c = static_cast<std::uint16_t>(std::lround(column) & 255);
  const auto r = static_cast<std::uint16_t>(std::lround(row) & 255);
  return static_cast<std::uint16_t>(r << 8 | c);
}

// Builds a map from the polar position of each entry about the picture's centre, in square
// units (an entry is two pixels wide and one plane row, three scan lines, high).
template <class F>
distortion_map polar_map(F f) {
  distortion_map m{};
  for (int j = 0; j < kMapHeight; ++j)
    for (int i = 0; i < kMapWidth; ++i) {
      const double dx = (i - 79.5) * 2, dy = (j - 49.5) * kRowAspect;
      m[static_cast<std::size_t>(kMapWidth * j + i)] = f(std::hypot(dx, dy), std::atan2(dy, dx));
    }
  return m;
}

distortion_map make_fixed_map() {
  return polar_map([](double rho, double theta) {
    const double twist = 3.6 * std::exp(-rho / 60);
    const double lens = 140 * std::pow(rho / 140, 1.4) * 0.9;
    return entry(128 + lens * std::cos(theta + twist), 128 + lens * std::sin(theta + twist));
  });
}

distortion_map make_flat_map() {
  distortion_map m{};
  for (int j = 0; j < kMapHeight; ++j)
    for (int i = 0; i < kMapWidth; ++i) m[static_cast<std::size_t>(kMapWidth * j + i)] = entry(i * 1.6, j * 1.44);
  return m;
}

distortion_map make_tunnel_map() {
  return polar_map([](double rho, double theta) {
    return entry(theta / (2 * kPi) * 512 + rho * 0.3, 2400 / std::max(rho, 16.0));
  });
}

enum class brightness { full, half };

// The planes red, green and blue take these components of the palette colour (0 R, 1 G, 2 B).
struct channel_order {
  int red, green, blue;
};
constexpr channel_order kRotated = {2, 0, 1};
constexpr channel_order kStraight = {0, 1, 2};

void map_effect(const distortion_map& map, brightness b, channel_order order, int su, int sv) {
  std::uint8_t* const red = rgb_plane(kRgbRed).data();
  std::uint8_t* const green = rgb_plane(kRgbGreen).data();
  std::uint8_t* const blue = rgb_plane(kRgbBlue).data();
  // Each colour's three plane values at the variant's brightness, each doubled into the 16 bits
  // of a pixel pair: red in bits 0-15, green 16-31, blue 32-47.
  const int shift = b == brightness::half ? 1 : 0;
  std::uint64_t pairs[256];
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t* colour = &effect_palette[static_cast<std::size_t>(3 * c)];
    auto pair = [&](int component) { return std::uint64_t{static_cast<std::uint8_t>(colour[component] >> shift)} * 0x0101u; };
    pairs[c] = pair(order.red) | pair(order.green) << 16 | pair(order.blue) << 32;
  }
  // The scrolls add to the column (low byte) and the row (high byte) each on its own.
  const auto du = static_cast<std::uint16_t>(scroll_du), dv = static_cast<std::uint16_t>(scroll_dv << 8);
  std::uint16_t texels[kMapWidth];
  const std::uint16_t* e = map.data();
  for (int j = 0; j < kMapHeight; ++j, e += kMapWidth) {
    // A row's texel offsets first, in a loop the compiler turns into vector code; then the
    // lookups.
    for (int i = 0; i < kMapWidth; ++i)
      texels[i] = static_cast<std::uint16_t>(((e[i] + du) & 0x00FF) | ((e[i] + dv) & 0xFF00));
    const int row = kRgbWidth * (kPictureTop + j);
    std::uint8_t *r = red + row, *g = green + row, *bl = blue + row;
    for (int i = 0; i < kMapWidth; i += 2) {
      // Two entries, four pixels, a store per plane.
      const std::uint64_t first = pairs[effect_texture[texels[i]]], second = pairs[effect_texture[texels[i + 1]]];
      const auto pr = static_cast<std::uint32_t>((first & 0xFFFF) | (second & 0xFFFF) << 16);
      const auto pg = static_cast<std::uint32_t>((first >> 16 & 0xFFFF) | (second >> 16 & 0xFFFF) << 16);
      const auto pb = static_cast<std::uint32_t>((first >> 32 & 0xFFFF) | (second >> 32 & 0xFFFF) << 16);
      std::memcpy(r + 2 * i, &pr, 4);
      std::memcpy(g + 2 * i, &pg, 4);
      std::memcpy(bl + 2 * i, &pb, 4);
    }
  }
  scroll_du = static_cast<std::uint8_t>(scroll_du + su);
  scroll_dv = static_cast<std::uint8_t>(scroll_dv + sv);
  vpc::work(vpc::Work::map_entry, kMapEntries);
}

}  // namespace

const std::array<std::uint8_t, 65536> effect_texture = make_texture();
const std::array<std::uint8_t, 768> effect_palette = make_palette();
const distortion_map fixed_map = make_fixed_map();
const distortion_map morph_start_map = make_flat_map();
const distortion_map morph_target_map = make_tunnel_map();

distortion_map morph_map = morph_start_map;
std::uint8_t scroll_du = 0;
std::uint8_t scroll_dv = 0;

void rgb_frame_distort() {
  flip_rgb_pages();
  map_effect(fixed_map, brightness::full, kRotated, 1, 2);
}

void rgb_frame_distort_dim_fast() {
  flip_rgb_pages();
  map_effect(fixed_map, brightness::half, kStraight, 4, 7);
}

void rgb_frame_morph() {
  flip_rgb_pages();
  morph_map_step();
  map_effect(morph_map, brightness::full, kStraight, 0, 4);
  const std::uint32_t q = read_word(show_state.quadrant_flash);
  if (q >= 1 && q <= 4) flash_quadrant(q);
  show_state.quadrant_flash = 0;
}

void rgb_frame_distort_dim() {
  flip_rgb_pages();
  map_effect(fixed_map, brightness::half, kStraight, 1, 2);
}

void morph_map_step() {
  // Both bytes of every entry step on their own toward the target's.
  for (int k = 0; k < kMapEntries; ++k) {
    std::uint16_t& e = morph_map[static_cast<std::size_t>(k)];
    const std::uint16_t t = morph_target_map[static_cast<std::size_t>(k)];
    int lo = e & 0xFF, hi = e >> 8;
    const int tlo = t & 0xFF, thi = t >> 8;
    lo += (lo < tlo) - (lo > tlo);
    hi += (hi < thi) - (hi > thi);
    e = static_cast<std::uint16_t>(hi << 8 | lo);
  }
  vpc::work(vpc::Work::map_step_entry, kMapEntries);
}

void flash_quadrant(std::uint32_t q) {
  if (q < 1 || q > 4) return;
  const int x0 = (q == 2 || q == 4) ? kRgbWidth / 2 : 0;
  const int y0 = kPictureTop + (q >= 3 ? kMapHeight / 2 : 0);
  for (const int channel : {kRgbRed, kRgbGreen, kRgbBlue}) {
    const auto plane = rgb_plane(channel);
    for (int y = y0; y < y0 + kMapHeight / 2; ++y)
      std::fill_n(plane.begin() + kRgbWidth * y + x0, kRgbWidth / 2, std::uint8_t{63});
  }
  vpc::work(vpc::Work::memory_byte, 3 * (kRgbWidth / 2) * (kMapHeight / 2));
}

void reset_distortion() {
  morph_map = morph_start_map;
  scroll_du = 0;
  scroll_dv = 0;
}

}  // namespace xmshow
