// The ring: 64 segments around a circle of radius 190 in the x-y plane, each with two vertices
// 42 either side of the centre line across the band, the band's cross-section turning once as
// it goes round (a twisted ribbon); vertex 2s + e is edge e of segment s, and segment s gives
// faces 2s and 2s + 1, so faces 1, 32, 64 and 96 start at vertices 1, 32, 64 and 96, a quarter
// turn apart. The background is a neon horizon: a striped setting sun over a perspective grid
// under a violet sky; the sprite a cyan-white four-pointed spark whose arms only show at full
// brightness.
#include "xmshow/scenes/rgb_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vpc/pc.h"
#include "xmshow/scenes/rgb_art.h"
#include "xmshow/scenes/rgb_overlay.h"
#include "xmshow/show/show.h"

namespace xmshow {

namespace {

constexpr double kPi = std::numbers::pi;

constexpr int kObjectDepth = 1200, kObjectCentreX = 160, kObjectCentreY = 70;
constexpr int kAngleStep = 4;
constexpr int kSpriteDarkening = 40;
constexpr int kFadeRows = 150;
constexpr int kBackgroundLeft = 10, kBackgroundTop = 15, kBackgroundDrawn = 310;

std::array<point3, kRingVertices> make_vertices() {
  constexpr double kRadius = 190, kHalfWidth = 42;
  std::array<point3, kRingVertices> v{};
  for (int s = 0; s < kRingVertices / 2; ++s) {
    const double theta = 2 * kPi * s / (kRingVertices / 2);
    for (int e = 0; e < 2; ++e) {
      const double o = e == 0 ? -kHalfWidth : kHalfWidth;
      const double r = kRadius + o * std::cos(theta);
      v[static_cast<std::size_t>(2 * s + e)] = {static_cast<std::int32_t>(std::lround(r * std::cos(theta))),
                                                static_cast<std::int32_t>(std::lround(r * std::sin(theta))),
                                                static_cast<std::int32_t>(std::lround(o * std::sin(theta)))};
    }
  }
  return v;
}

constexpr std::array<ring_face, kRingFaces> make_faces() {
  std::array<ring_face, kRingFaces> f{};
  constexpr int kSegments = kRingVertices / 2;
  for (int s = 0; s < kSegments; ++s) {
    const auto a = static_cast<std::uint16_t>(2 * s), b = static_cast<std::uint16_t>(2 * s + 1);
    const auto c = static_cast<std::uint16_t>(2 * ((s + 1) % kSegments));
    const auto d = static_cast<std::uint16_t>(c + 1);
    f[static_cast<std::size_t>(2 * s)] = {{a, b, c}};
    f[static_cast<std::size_t>(2 * s + 1)] = {{b, d, c}};
  }
  return f;
}

// Colour classes of the background, 64 levels each: sky, floor, grid line, sun.
enum background_class { sky = 0, floor_ = 1, grid = 2, sun = 3 };

std::uint8_t background_index(background_class c, double level) {
  return static_cast<std::uint8_t>(64 * c + std::clamp(std::lround(63 * level), 0L, 63L));
}

// How much of a floor pixel the grid lights, 0-1: x across from the vanishing point, row the
// pixel row's top below the horizon. The floor is seen from one unit above it, in the screen's
// square units (a row is kRowAspect of them): a floor point at distance z and lateral offset X
// shows at (f X / z, f / z), so lines of constant X converge on the vanishing point and lines of constant
// z crowd toward the horizon. The lines have one width on the floor and each pixel is sampled
// 4 x 4 times; each family of lines fades out where its lines come closer than a few pixels, so
// the far floor goes dark instead of aliasing.
double grid_cover(double x, double row) {
  constexpr double kAcross = 6;       // cells across per unit of x / sy: one every 17 pixels at the bottom
  constexpr double kFocal = 100;      // focal length in square units: cells foreshorten toward the horizon
  constexpr double kHalfLine = 0.05;  // half a line's width, in cells
  constexpr int kSamples = 4;
  const auto fade_in = [](double gap, double from, double to) {
    const double t = std::clamp((gap - from) / (to - from), 0.0, 1.0);
    return t * t * (3 - 2 * t);
  };
  const double sy = (row + 0.5) * kRowAspect;
  // The gaps between neighbouring lines, square to them, in square units.
  const double across_gap = sy / kAcross * sy / std::hypot(x, sy), depth_gap = sy * sy / (kFocal * kAcross);
  const double across_weight = fade_in(across_gap, 2, 5), depth_weight = fade_in(depth_gap, 2, 5.5);
  double lit = 0;
  for (int a = 0; a < kSamples; ++a)
    for (int b = 0; b < kSamples; ++b) {
      const double y = (row + (a + 0.5) / kSamples) * kRowAspect, sx = x + (b + 0.5 - kSamples / 2.0) / kSamples;
      const double across = sx * kAcross / y, depth = kFocal * kAcross / y;
      lit += std::max(std::fabs(across - std::round(across)) < kHalfLine ? across_weight : 0.0,
                      std::fabs(depth - std::round(depth)) < kHalfLine ? depth_weight : 0.0);
    }
  return lit / (kSamples * kSamples);
}

std::array<std::uint8_t, 320 * 100> make_background() {
  constexpr double kHorizon = 44, kCentre = 155, kSunRadius = 46;
  std::array<std::uint8_t, 320 * 100> p{};
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < kBackgroundDrawn; ++i) {
      const double x = i + 0.5 - kCentre, y = j + 0.5 - kHorizon;
      std::uint8_t v;
      if (y < 0) {
        const double sy = y * kRowAspect, d = std::hypot(x, sy);
        // The sun's lower half is cut by stripes that widen toward the horizon.
        const bool stripe = sy > -26 && std::fmod(-sy, 8.0) < 2 + (26 + sy) / 8;
        if (d < kSunRadius && !stripe)
          v = background_index(sun, 1 - (-sy) / kSunRadius * 0.6);
        else
          v = background_index(sky, 1 + y / kHorizon);
      } else {
        const double near = std::min(1.0, y / 56);
        const double cover = grid_cover(i + 0.5 - kCentre, j - kHorizon);
        v = cover >= 0.1 ? background_index(grid, (0.35 + 0.65 * near) * cover) : background_index(floor_, near);
      }
      p[static_cast<std::size_t>(320 * j + i)] = v;
    }
  return p;
}

std::array<std::uint8_t, 768> make_background_palette() {
  std::array<std::uint8_t, 768> p{};
  colour_ramp(p.data(), 64 * sky, 64, {{1, 0, 6}, {12, 2, 24}, {44, 10, 40}});
  colour_ramp(p.data(), 64 * floor_, 64, {{1, 0, 4}, {4, 1, 10}});
  colour_ramp(p.data(), 64 * grid, 64, {{2, 10, 20}, {14, 50, 63}});
  colour_ramp(p.data(), 64 * sun, 64, {{63, 12, 24}, {63, 40, 16}, {63, 60, 28}});
  return p;
}

std::array<std::uint8_t, kObjectSpriteWidth * kObjectSpriteHeight> make_sprite() {
  return glow_sprite([](double dx, double dy, double rho) {
    const double ax = std::fabs(dx), ay = std::fabs(dy);
    const double core = std::exp(-(rho / 7) * (rho / 7));
    const double arms = 0.8 * std::exp(-ay / 1.6 - ax / 22) + 0.8 * std::exp(-ax / 1.6 - ay / 22);
    const double glow = 0.4 * std::exp(-rho / 12);
    return core + arms + glow;
  });
}

// Stored as (blue, red, green): the sprite's first component lands in the blue plane.
std::array<std::uint8_t, 768> make_sprite_palette() {
  std::array<std::uint8_t, 768> rgb{};
  colour_ramp(rgb.data(), 0, 256, {{0, 0, 0}, {4, 24, 20}, {20, 50, 44}, {44, 62, 58}, {63, 63, 63}});
  return reorder_components(rgb, 2, 0, 1);
}

void add_background() {
  add_indexed_image({object_background.data(), kBackgroundDrawn, 100, 320, object_background_palette.data()},
                    kBackgroundLeft, kBackgroundTop, {0, 1, 2});
}

void add_sprite(const screen_point& centre, int darkening) {
  add_indexed_image({object_sprite.data(), kObjectSpriteWidth, kObjectSpriteHeight, kObjectSpriteWidth,
                     object_sprite_palette.data()},
                    centre.x - kObjectSpriteWidth / 2, centre.y - kObjectSpriteHeight / 2, {1, 2, 0}, darkening);
}

void turn_ring(const q15_turn& turn) {
  for (int k = 0; k < kRingVertices; ++k) {
    const auto i = static_cast<std::size_t>(k);
    ring_turned[i] = q15_rotate(ring_vertices[i], turn);
    ring_screen[i] = q15_project(ring_turned[i], kObjectDepth, kObjectCentreX, kObjectCentreY);
  }
  vpc::work(vpc::Work::q15_point_turned, kRingVertices);
  vpc::work(vpc::Work::q15_point_projected, kRingVertices);
}

// One edge of a triangle, stepped a row at a time with an integer error term.
struct edge {
  std::int32_t n, w, s, e, x;
  void set(std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb) {
    n = yb - ya + 1;
    w = std::abs(xb - xa) + 1;
    s = xb >= xa ? 1 : -1;
    e = n;
  }
  void step() {
    e -= w;
    while (e <= 0) {
      e += n;
      x += s;
    }
  }
};

}  // namespace

const std::array<point3, kRingVertices> ring_vertices = make_vertices();
const std::array<ring_face, kRingFaces> ring_faces = make_faces();
const std::array<std::uint8_t, 320 * 100> object_background = make_background();
const std::array<std::uint8_t, 768> object_background_palette = make_background_palette();
const std::array<std::uint8_t, kObjectSpriteWidth * kObjectSpriteHeight> object_sprite = make_sprite();
const std::array<std::uint8_t, 768> object_sprite_palette = make_sprite_palette();

object_angle_state object_angles = {};
std::array<point3, kRingVertices> ring_turned = {};
std::array<screen_point, kRingVertices> ring_screen = {};
std::array<std::uint16_t, kRingFaces> sorted_faces = {};
std::array<std::int16_t, kRingFaces> sorted_keys = {};

void object_rgb_frame() {
  int darkening = kSpriteDarkening;
  const auto mode = static_cast<std::uint16_t>(read_word(show_state.rgb_object_mode));
  if (mode == 1 || mode == 3) add_background();
  if (mode == 2 || mode == 3) darkening = 0;

  const q15_turn turn = q15_turn_at(object_angles.a, object_angles.b, object_angles.c);
  object_angles.a = static_cast<std::uint16_t>((object_angles.a + kAngleStep) & 511);
  object_angles.b = static_cast<std::uint16_t>((object_angles.b + kAngleStep) & 511);
  object_angles.c = static_cast<std::uint16_t>((object_angles.c + kAngleStep) & 511);
  turn_ring(turn);
  sort_ring_faces();

  for (int k = 1; k <= kRingFaces; ++k) {
    const std::uint16_t f = sorted_faces[static_cast<std::size_t>(k - 1)];
    const ring_face& face = ring_faces[f];
    if (f == 1 || f == 32 || f == 64 || f == 96) add_sprite(ring_screen[face.v[0]], darkening);
    rgb_triangle t{};
    for (int i = 0; i < 3; ++i) {
      t.x[i] = static_cast<std::uint16_t>(ring_screen[face.v[i]].x);
      t.y[i] = static_cast<std::uint16_t>(ring_screen[face.v[i]].y);
    }
    t.colour = static_cast<std::uint8_t>((k >> 2) + 30);
    fill_triangle_rgb(t);
  }
  fade_rgb_planes();
  show_state.rgb_object_mode = 0;
}

void sort_ring_faces() {
  std::uint64_t compares = 0;
  for (int f = 0; f < kRingFaces; ++f) {
    const ring_face& face = ring_faces[static_cast<std::size_t>(f)];
    const auto key = static_cast<std::int16_t>(ring_turned[face.v[0]].z + ring_turned[face.v[1]].z +
                                               ring_turned[face.v[2]].z);
    int at = 0;
    while (at < f && sorted_keys[static_cast<std::size_t>(at)] > key) ++at;
    compares += static_cast<std::uint64_t>(at + 1);
    for (int m = f; m > at; --m) {
      sorted_keys[static_cast<std::size_t>(m)] = sorted_keys[static_cast<std::size_t>(m - 1)];
      sorted_faces[static_cast<std::size_t>(m)] = sorted_faces[static_cast<std::size_t>(m - 1)];
    }
    sorted_keys[static_cast<std::size_t>(at)] = key;
    sorted_faces[static_cast<std::size_t>(at)] = static_cast<std::uint16_t>(f);
  }
  vpc::work(vpc::Work::sort_compare, compares);
}

void fill_triangle_rgb(const rgb_triangle& t) {
  vpc::cli();
  std::int32_t x[3] = {t.x[0], t.x[1], t.x[2]}, y[3] = {t.y[0], t.y[1], t.y[2]};
  const auto exchange = [&](int i, int j) {
    if (y[i] > y[j]) {
      std::swap(x[i], x[j]);
      std::swap(y[i], y[j]);
    }
  };
  for (int pass = 0; pass < 2; ++pass) {
    exchange(1, 2);
    exchange(0, 1);
    exchange(0, 2);
  }
  const auto red = rgb_plane(kRgbRed), green = rgb_plane(kRgbGreen), blue = rgb_plane(kRgbBlue);
  std::uint64_t rows = 0, pixels = 0;
  const auto span = [&](std::int32_t row, std::int32_t xa, std::int32_t xb) {
    ++rows;
    if (row < 0 || row >= kRgbHeight) return;
    const std::int32_t from = std::max(std::min(xa, xb), 0), to = std::min(std::max(xa, xb), kRgbWidth - 1);
    if (from > to) return;
    const auto at = static_cast<std::size_t>(kRgbWidth * row + from), n = static_cast<std::size_t>(to - from + 1);
    std::fill_n(red.begin() + static_cast<std::ptrdiff_t>(at), n, t.colour);
    std::fill_n(green.begin() + static_cast<std::ptrdiff_t>(at), n, t.colour);
    std::fill_n(blue.begin() + static_cast<std::ptrdiff_t>(at), n, t.colour);
    pixels += n;
  };
  edge long_edge{}, short_edge{};
  long_edge.set(x[0], y[0], x[2], y[2]);
  short_edge.set(x[0], y[0], x[1], y[1]);
  long_edge.x = short_edge.x = x[0];
  for (std::int32_t row = y[0]; row <= y[1]; ++row) {
    span(row, long_edge.x, short_edge.x);
    long_edge.step();
    short_edge.step();
  }
  short_edge.set(x[1], y[1], x[2], y[2]);  // keeps the x it has reached
  for (std::int32_t row = y[1] + 1; row <= y[2]; ++row) {
    span(row, long_edge.x, short_edge.x);
    long_edge.step();
    short_edge.step();
  }
  vpc::work(vpc::Work::span_drawn, rows);
  vpc::work(vpc::Work::memory_byte, 3 * pixels);
  vpc::sti();
}

void fade_rgb_planes() {
  const auto fade = [](std::span<std::uint8_t> plane, int even, int odd) {
    for (int i = 0; i < kFadeRows * kRgbWidth; i += 2) {
      plane[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::max(plane[static_cast<std::size_t>(i)] - even, 0));
      plane[static_cast<std::size_t>(i + 1)] =
          static_cast<std::uint8_t>(std::max(plane[static_cast<std::size_t>(i + 1)] - odd, 0));
    }
  };
  fade(rgb_plane(kRgbRed), 4, 4);
  fade(rgb_plane(kRgbGreen), 5, 6);
  fade(rgb_plane(kRgbBlue), 5, 6);
  vpc::work(vpc::Work::rgb_fade_byte, 3 * kFadeRows * kRgbWidth);
}

void reset_rgb_object() {
  object_angles = {};
  ring_turned = {};
  ring_screen = {};
  sorted_faces = {};
  sorted_keys = {};
}

}  // namespace xmshow
