// The RGB picture shows three overlapping discs, red, green and blue, each shaded like a dome,
// whose overlaps mix to yellow, cyan, magenta and white: colour index 32 k + level, where the
// three bits of k say which discs cover the pixel and the level (0-31) is the brightest dome
// there. Added over the half-bright background, the discs tint it channel by channel.
// The flare is a white-hot core in a violet glow with a horizontal and a fainter vertical
// streak and a thin halo ring, faded to nothing at the sprite's border; index = intensity.
#include "xmshow/scenes/flares.h"

#include <algorithm>
#include <cmath>

#include "vpc/pc.h"
#include "xmshow/scenes/rgb_art.h"
#include "xmshow/scenes/rgb_overlay.h"
#include "xmshow/show/show.h"

namespace xmshow {

namespace {

constexpr int kPictureLeft = 10, kPictureTop = 15;
constexpr int kPictureDrawn = 310;  // columns 310-319 fall beyond the plane row

std::array<std::uint8_t, kRgbPictureWidth * kRgbPictureHeight> make_picture() {
  struct disc {
    double x, y;  // centre in square units (y = row x 1.8)
  };
  constexpr disc kDiscs[3] = {{120, 64}, {190, 64}, {155, 117}};  // red, green, blue
  constexpr double kRadius = 55;
  std::array<std::uint8_t, kRgbPictureWidth * kRgbPictureHeight> p{};
  for (int j = 0; j < kRgbPictureHeight; ++j)
    for (int i = 0; i < kPictureDrawn; ++i) {
      int cover = 0;
      double dome = 0;
      for (int k = 0; k < 3; ++k) {
        const double dx = i + 0.5 - kDiscs[k].x, dy = (j + 0.5) * kRowAspect - kDiscs[k].y;
        const double t = (dx * dx + dy * dy) / (kRadius * kRadius);
        if (t >= 1) continue;
        cover |= 1 << k;
        dome = std::max(dome, 0.45 + 0.55 * std::sqrt(1 - t));
      }
      if (cover != 0)
        p[static_cast<std::size_t>(kRgbPictureWidth * j + i)] =
            static_cast<std::uint8_t>(32 * cover + std::lround(31 * dome));
    }
  return p;
}

std::array<std::uint8_t, 768> make_picture_palette() {
  std::array<std::uint8_t, 768> p{};
  constexpr int kTop = 44;  // the brightest disc colour: the background still shows through
  for (int k = 0; k < 8; ++k)
    for (int level = 0; level < 32; ++level) {
      const auto v = static_cast<std::uint8_t>(kTop * level / 31);
      std::uint8_t* e = &p[static_cast<std::size_t>(3 * (32 * k + level))];
      e[0] = k & 1 ? v : 0;
      e[1] = k & 2 ? v : 0;
      e[2] = k & 4 ? v : 0;
    }
  return p;
}

std::array<std::uint8_t, kFlareWidth * kFlareHeight> make_flare() {
  return glow_sprite([](double dx, double dy, double rho) {
    const double core = std::exp(-(rho / 5) * (rho / 5));
    const double glow = 0.45 * std::exp(-rho / 12);
    const double streak = 0.8 * std::exp(-std::fabs(dy) / 1.2) * std::exp(-std::fabs(dx) / 40) +
                          0.3 * std::exp(-std::fabs(dx) / 1.0) * std::exp(-std::fabs(dy) / 14);
    const double halo = 0.12 * std::exp(-((rho - 30) / 2.5) * ((rho - 30) / 2.5));
    return core + glow + streak + halo;
  });
}

// Stored as (green, red, blue): the flare's first component lands in the green plane.
std::array<std::uint8_t, 768> make_flare_palette() {
  std::array<std::uint8_t, 768> rgb{};
  colour_ramp(rgb.data(), 0, 256, {{0, 0, 0}, {4, 2, 12}, {14, 8, 30}, {36, 26, 46}, {60, 52, 56}, {63, 63, 63}});
  return reorder_components(rgb, 1, 0, 2);
}

constexpr int kFlareDepth = 1900, kFlareCentreX = 160, kFlareCentreY = 68;

void draw_flares(int n) {
  const q15_turn turn = q15_turn_at(flare_angles.a, flare_angles.b, flare_angles.c);
  const bool reverse = static_cast<std::uint16_t>(read_word(show_state.flare_reverse)) == 1;
  const int da = reverse ? -10 : 10, dc = reverse ? -12 : 12;
  flare_angles.a = static_cast<std::uint16_t>((flare_angles.a + da) & 511);
  flare_angles.b = static_cast<std::uint16_t>((flare_angles.b + 10) & 511);
  flare_angles.c = static_cast<std::uint16_t>((flare_angles.c + dc) & 511);
  project_flare_points(turn);
  for (int k = 0; k < n; ++k) add_flare(flare_screen[static_cast<std::size_t>(k)].x, flare_screen[static_cast<std::size_t>(k)].y);
}

}  // namespace

const std::array<std::uint8_t, kRgbPictureWidth * kRgbPictureHeight> rgb_picture = make_picture();
const std::array<std::uint8_t, 768> rgb_picture_palette = make_picture_palette();
const std::array<std::uint8_t, kFlareWidth * kFlareHeight> flare_sprite = make_flare();
const std::array<std::uint8_t, 768> flare_palette = make_flare_palette();

// Spread over a ball of radius 224 so that the first 2, 4, 6 and 8 lie on all sides.
const std::array<point3, kFlarePoints> flare_points = {{
    {-220, -40, 0}, {130, 40, 40},   {40, -200, -60},  {-60, 180, 80},   {0, 0, 210},      {10, 20, -215},
    {150, -120, 60}, {-140, 110, -90}, {200, 60, -50},   {-180, -100, 70}, {60, 150, -130},  {-90, -170, -100},
    {110, -60, 170}, {-120, 60, 160},  {170, 130, 20},   {-30, -110, -190},
}};

flare_angle_state flare_angles = {};
std::array<screen_point, kFlarePoints> flare_screen = {};

void add_rgb_picture() {
  add_indexed_image({rgb_picture.data(), kPictureDrawn, kRgbPictureHeight, kRgbPictureWidth, rgb_picture_palette.data()},
                    kPictureLeft, kPictureTop, {0, 1, 2});
  show_state.rgb_picture_request = 0;
}

void draw_flares_2() { draw_flares(2); }
void draw_flares_4() { draw_flares(4); }
void draw_flares_6() { draw_flares(6); }
void draw_flares_8() { draw_flares(8); }

void project_flare_points(const q15_turn& turn) {
  for (int k = 0; k < kFlarePoints; ++k)
    flare_screen[static_cast<std::size_t>(k)] =
        q15_project(q15_rotate(flare_points[static_cast<std::size_t>(k)], turn), kFlareDepth, kFlareCentreX, kFlareCentreY);
  vpc::work(vpc::Work::q15_point_turned, kFlarePoints);
  vpc::work(vpc::Work::q15_point_projected, kFlarePoints);
}

void add_flare(int sx, int sy) {
  add_indexed_image({flare_sprite.data(), kFlareWidth, kFlareHeight, kFlareWidth, flare_palette.data()},
                    sx - kFlareWidth / 2, sy - kFlareHeight / 2, {1, 0, 2});
}

void reset_flares() {
  flare_angles = {};
  flare_screen = {};
}

}  // namespace xmshow
