// Our stand-in data for the tunnel sprite scene, built by rule when the program starts: the
// card mesh (a flat card 160 wide and 96 high, front and back, so that it never vanishes while
// it spins) and sixteen frames of a dancing figure, each 129 rows of 128 bytes (colour 253
// transparent, the figure in 192-255) followed by their shared 64-entry palette.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace art::sprite_card {

// ---- the card ----

inline constexpr int kVertices = 17;
inline constexpr int kFaces = 30;
inline constexpr int kTopPoints = 9, kBottomPoints = 8;  // along the card's top and bottom edges
inline constexpr int kHalfWidth = 80, kHalfHeight = 48;
inline constexpr int kTopV = 41, kBottomV = 208;  // the texture rows the card shows

struct card_vertex {
  std::int16_t x, y, z, u, v;
};
struct card_face {
  std::uint16_t a, b, c;
};

// Vertices 0-8 along the top edge, 9-16 along the bottom edge, left to right; u runs 0-255
// across the card, v 41-208 down it.
inline std::array<card_vertex, kVertices> card_vertices() {
  std::array<card_vertex, kVertices> out{};
  auto place = [&](int index, double t, int y, int v) {
    const long x = std::lround(-kHalfWidth + 2 * kHalfWidth * t);
    out[static_cast<std::size_t>(index)] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0,
                                            static_cast<std::int16_t>(std::lround(255 * t)),
                                            static_cast<std::int16_t>(v)};
  };
  for (int i = 0; i < kTopPoints; ++i) place(i, i / double(kTopPoints - 1), -kHalfHeight, kTopV);
  for (int j = 0; j < kBottomPoints; ++j) place(kTopPoints + j, j / double(kBottomPoints - 1), kHalfHeight, kBottomV);
  return out;
}

// A strip zipped between the two edges (15 triangles), then the same triangles wound the other
// way for the back.
inline std::array<card_face, kFaces> card_faces() {
  const auto v = card_vertices();
  std::array<card_face, kFaces> out{};
  int i = 0, j = 0, n = 0;
  while (i < kTopPoints - 1 || j < kBottomPoints - 1) {
    const int top = i, bottom = kTopPoints + j;
    const bool advance_top =
        i < kTopPoints - 1 && (j == kBottomPoints - 1 || v[static_cast<std::size_t>(top + 1)].x <=
                                                            v[static_cast<std::size_t>(bottom + 1)].x);
    const int third = advance_top ? top + 1 : bottom + 1;
    out[static_cast<std::size_t>(n)] = {static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(third),
                                        static_cast<std::uint16_t>(bottom)};
    out[static_cast<std::size_t>(n + kFaces / 2)] = {static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(bottom),
                                                     static_cast<std::uint16_t>(third)};
    ++n;
    (advance_top ? i : j) += 1;
  }
  return out;
}

// ---- the sprite frames ----

inline constexpr int kFrames = 16;
inline constexpr int kRows = 129, kColumns = 128;
inline constexpr int kPaletteEntries = 64;
inline constexpr int kRecordBytes = kRows * kColumns + 3 * kPaletteEntries;  // 16704
inline constexpr std::uint8_t kTransparent = 253;
inline constexpr std::uint8_t kFirstColour = 192;
// Colours: 192-223 the body (ember red to gold), 224-252 the head and hands (teal to ice),
// 254 white highlights, 255 the black outline.
inline constexpr int kBodyFirst = 192, kBodyCount = 32;
inline constexpr int kHeadFirst = 224, kHeadCount = 29;
inline constexpr std::uint8_t kHighlight = 254, kOutline = 255;

// The 64 palette entries (6-bit red, green, blue) for colours 192-255.
inline std::array<std::uint8_t, 3 * kPaletteEntries> sprite_palette() {
  std::array<std::uint8_t, 3 * kPaletteEntries> p{};
  auto ramp = [&](int first, int count, std::initializer_list<std::array<double, 3>> stops) {
    const std::vector<std::array<double, 3>> s(stops);
    for (int i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / (count - 1) * (s.size() - 1);
      const std::size_t k = std::min(static_cast<std::size_t>(t), s.size() - 2);
      for (int c = 0; c < 3; ++c) {
        const double value = s[k][c] + (s[k + 1][c] - s[k][c]) * (t - static_cast<double>(k));
        p[static_cast<std::size_t>(3 * (first - kFirstColour + i) + c)] = static_cast<std::uint8_t>(std::lround(value));
      }
    }
  };
  ramp(kBodyFirst, kBodyCount, {{{10, 1, 2}}, {{38, 6, 4}}, {{60, 30, 6}}, {{63, 56, 30}}});
  ramp(kHeadFirst, kHeadCount, {{{2, 8, 12}}, {{6, 32, 40}}, {{34, 58, 63}}});
  for (int c = 0; c < 3; ++c) p[static_cast<std::size_t>(3 * (kHighlight - kFirstColour) + c)] = 63;
  return p;
}

namespace detail {

struct point {
  double x, y;
};

// A limb or the trunk: a capsule from a to b of the given radius, shaded as a lit cylinder in
// a colour ramp, with a one-pixel black outline.
struct capsule {
  point a, b;
  double radius;
  int first, count;
};

inline void draw_capsule(std::span<std::uint8_t> px, const capsule& c) {
  const double dx = c.b.x - c.a.x, dy = c.b.y - c.a.y, len2 = std::max(dx * dx + dy * dy, 1e-9);
  const double outer = c.radius + 1.2;
  const int x0 = static_cast<int>(std::floor(std::min(c.a.x, c.b.x) - outer));
  const int x1 = static_cast<int>(std::ceil(std::max(c.a.x, c.b.x) + outer));
  const int y0 = static_cast<int>(std::floor(std::min(c.a.y, c.b.y) - outer));
  const int y1 = static_cast<int>(std::ceil(std::max(c.a.y, c.b.y) + outer));
  for (int y = std::max(y0, 0); y <= std::min(y1, kRows - 2); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, kColumns - 1); ++x) {
      const double t = std::clamp(((x - c.a.x) * dx + (y - c.a.y) * dy) / len2, 0.0, 1.0);
      const double ex = x - (c.a.x + t * dx), ey = y - (c.a.y + t * dy);
      const double d = std::hypot(ex, ey);
      std::uint8_t& out = px[static_cast<std::size_t>(y * kColumns + x)];
      if (d >= outer) continue;
      if (d >= c.radius) {
        out = kOutline;
        continue;
      }
      // Light from the upper left: brightest on that side of the axis, a small glint.
      const double nz = std::sqrt(1 - (d / c.radius) * (d / c.radius));
      const double lit = std::clamp(0.25 + 0.75 * (0.6 * nz - 0.4 * (ex + ey) / c.radius / 1.4), 0.0, 1.0);
      out = lit > 0.93 ? kHighlight : static_cast<std::uint8_t>(c.first + std::lround(lit * (c.count - 1)));
    }
}

inline point along(point from, double length, double degrees) {
  const double r = degrees * 3.14159265358979323846 / 180;
  return {from.x + length * std::sin(r), from.y + length * std::cos(r)};
}

}  // namespace detail

// Frame k (0-15) of the dance: the figure bobs, swings its arms overhead in turn and steps
// from foot to foot, one whole cycle over the sixteen frames. Everything lies in rows 24-102,
// the rows the card shows.
inline void paint_frame(int k, std::span<std::uint8_t, kRecordBytes> record) {
  using detail::capsule;
  using detail::point;
  std::fill(record.begin(), record.begin() + kRows * kColumns, kTransparent);
  const std::span<std::uint8_t> px(record.data(), kRows * kColumns);
  const double t = 2 * 3.14159265358979323846 * k / kFrames;
  const double bob = 3 * std::fabs(std::sin(t));
  const point neck{64, 50 - bob}, hip{64 + 3 * std::cos(t), 72 - bob};
  const point shoulder_l{56, 53 - bob}, shoulder_r{72, 53 - bob};
  // Arms: angles from straight down, the left arm ahead of the right by half a cycle.
  const double arm_l = 150 - 110 * (0.5 + 0.5 * std::sin(t)), arm_r = -(150 - 110 * (0.5 - 0.5 * std::sin(t)));
  const point elbow_l = detail::along(shoulder_l, 12, -arm_l), elbow_r = detail::along(shoulder_r, 12, -arm_r);
  const double bend = 1.25 + 0.3 * std::cos(t);  // the forearms flick as the arms swing
  const point hand_l = detail::along(elbow_l, 11, -arm_l * bend), hand_r = detail::along(elbow_r, 11, -arm_r * bend);
  // Legs: one knee lifts while the other leg stands.
  const double lift_l = std::max(0.0, std::sin(t)) * 40, lift_r = std::max(0.0, -std::sin(t)) * 40;
  const point knee_l = detail::along({hip.x - 6, hip.y}, 13, 12 + lift_l), knee_r = detail::along({hip.x + 6, hip.y}, 13, -12 - lift_r);
  const point foot_l = detail::along(knee_l, 13, 4 - lift_l * 0.4), foot_r = detail::along(knee_r, 13, -4 + lift_r * 0.4);
  const int b = kBodyFirst, bn = kBodyCount, h = kHeadFirst, hn = kHeadCount;
  const capsule parts[] = {
      {{hip.x - 6, hip.y}, knee_l, 4.5, b, bn}, {knee_l, foot_l, 4, b, bn},
      {{hip.x + 6, hip.y}, knee_r, 4.5, b, bn}, {knee_r, foot_r, 4, b, bn},
      {neck, hip, 9, b, bn},
      {shoulder_l, elbow_l, 3.8, b, bn},        {elbow_l, hand_l, 3.4, b, bn},
      {shoulder_r, elbow_r, 3.8, b, bn},        {elbow_r, hand_r, 3.4, b, bn},
      {hand_l, hand_l, 3.6, h, hn},             {hand_r, hand_r, 3.6, h, hn},
      {{64, 39 - bob}, {64, 40 - bob}, 8, h, hn},  // the head
  };
  for (const capsule& c : parts) detail::draw_capsule(px, c);
  std::fill(record.begin() + (kRows - 1) * kColumns, record.begin() + kRows * kColumns, kFirstColour);
  const auto palette = sprite_palette();
  std::copy(palette.begin(), palette.end(), record.begin() + kRows * kColumns);
}

}  // namespace art::sprite_card
