// The fader's bank of 24 palettes. They are made from their colour stops when first used; the
// bank is stored in the order the palette numbers name them except that numbers 9 and 10 refer
// to the 11th and 10th stored palettes.
#include <array>
#include <initializer_list>

#include "modshow/effects/shared.h"

namespace modshow {

namespace {

using Palette = std::array<std::uint8_t, kPaletteBytes>;
struct Rgb {
  int r, g, b;
};
struct Stop {
  int at;  // palette entry
  Rgb c;
};

void put(Palette& p, int k, Rgb c) {
  p[3 * k] = static_cast<std::uint8_t>(c.r);
  p[3 * k + 1] = static_cast<std::uint8_t>(c.g);
  p[3 * k + 2] = static_cast<std::uint8_t>(c.b);
}

// Entries 0..63 a ramp k times the given unit colour, 64..254 black, 255 the background.
Palette ramp(Rgb unit, Rgb background) {
  Palette p{};
  for (int k = 0; k < 64; ++k) put(p, k, {k * unit.r, k * unit.g, k * unit.b});
  put(p, 255, background);
  return p;
}

Palette flat(Rgb c) {
  Palette p{};
  for (int k = 0; k < 256; ++k) put(p, k, c);
  return p;
}

// A 256-entry gradient through the stops (linear between neighbours, rounded).
Palette gradient(std::initializer_list<Stop> stops) {
  Palette p{};
  const Stop* s = stops.begin();
  for (int k = 0; k < 256; ++k) {
    while (s + 1 != stops.end() && (s + 1)->at <= k && s + 2 != stops.end()) ++s;
    const Stop& a = *s;
    const Stop& b = (s + 1 != stops.end()) ? *(s + 1) : *s;
    const int span = b.at - a.at;
    auto mix = [&](int x, int y) { return span == 0 ? y : (x * (b.at - k) + y * (k - a.at) + span / 2) / span; };
    put(p, k, {mix(a.c.r, b.c.r), mix(a.c.g, b.c.g), mix(a.c.b, b.c.b)});
  }
  return p;
}

Palette fire(Rgb low, Rgb mid, Rgb end) {
  return gradient({{0, {0, 0, 0}}, {48, low}, {96, mid}, {150, {52, 8, 4}}, {200, {63, 44, 8}},
                   {255, end}});
}

std::array<Palette, kPalettes> by_number() {
  std::array<Palette, kPalettes> n{};
  n[0] = ramp({1, 1, 1}, {1, 6, 12});
  n[1] = ramp({1, 0, 0}, {12, 6, 4});
  n[2] = ramp({0, 1, 0}, {1, 12, 6});
  n[3] = ramp({0, 0, 1}, {1, 6, 12});
  n[4] = ramp({1, 1, 0}, {1, 6, 12});
  n[5] = ramp({0, 1, 1}, {1, 8, 9});
  n[6] = ramp({1, 0, 1}, {12, 6, 12});
  n[7] = flat({0, 0, 0});
  n[8] = flat({63, 63, 63});
  n[9] = flat({4, 40, 20});
  n[10] = ramp({1, 1, 1}, {0, 0, 0});
  n[11] = gradient({{0, {25, 0, 24}}, {110, {50, 6, 10}}, {255, {60, 42, 31}}});
  n[12] = gradient({{0, {27, 0, 17}}, {120, {54, 10, 6}}, {255, {63, 43, 26}}});
  n[13] = gradient({{0, {8, 6, 24}}, {140, {30, 34, 52}}, {255, {63, 63, 63}}});
  n[14] = gradient({{0, {3, 2, 11}}, {150, {24, 36, 44}}, {255, {55, 63, 61}}});
  n[15] = gradient({{0, {0, 2, 4}}, {255, {0, 30, 44}}});
  n[16] = gradient({{0, {0, 3, 5}}, {255, {0, 37, 44}}});
  n[17] = fire({0, 0, 24}, {30, 0, 30}, {63, 60, 30});
  n[18] = fire({2, 2, 26}, {28, 4, 34}, {57, 62, 63});
  n[19] = fire({0, 2, 20}, {32, 2, 28}, {63, 61, 57});
  n[20] = gradient({{0, {0, 0, 0}}, {255, {31, 63, 39}}});
  n[21] = fire({0, 0, 22}, {30, 2, 32}, {57, 62, 40});
  n[22] = fire({0, 18, 20}, {8, 30, 12}, {57, 62, 40});
  n[23] = flat({63, 63, 50});
  return n;
}

const std::array<Palette, kPalettes>& stored() {
  static const std::array<Palette, kPalettes> bank = [] {
    std::array<Palette, kPalettes> s = by_number();
    std::swap(s[9], s[10]);
    return s;
  }();
  return bank;
}

}  // namespace

std::span<const std::uint8_t, kPaletteBytes> palltab(int n) {
  int index = n;
  if (n == 9) index = 10;
  if (n == 10) index = 9;
  return std::span<const std::uint8_t, kPaletteBytes>(stored()[static_cast<std::size_t>(index)]);
}

}  // namespace modshow
