// The additive overlays on the RGB planes drawn after the distortion effect: the RGB picture
// over the moving background, and the flares riding a turning constellation of 16 points.
#pragma once
#include <array>
#include <cstdint>

#include "xmshow/scenes/q15_turn.h"

namespace xmshow {

inline constexpr int kFlarePoints = 16;
inline constexpr int kFlareWidth = 100, kFlareHeight = 50;
inline constexpr int kRgbPictureWidth = 320, kRgbPictureHeight = 100;

// Built-in data: the RGB picture (colour indices; columns 310-319 black) and its palette, the
// flare sprite and its palette (entries whose colour is black add nothing), the 16 points.
extern const std::array<std::uint8_t, kRgbPictureWidth * kRgbPictureHeight> rgb_picture;
extern const std::array<std::uint8_t, 768> rgb_picture_palette;
extern const std::array<std::uint8_t, kFlareWidth * kFlareHeight> flare_sprite;
extern const std::array<std::uint8_t, 768> flare_palette;
extern const std::array<point3, kFlarePoints> flare_points;

// The constellation's angles a, b, c (0-511) and this frame's projections of the 16 points.
struct flare_angle_state {
  std::uint16_t a, b, c;
};
extern flare_angle_state flare_angles;
extern std::array<screen_point, kFlarePoints> flare_screen;

// Adds the picture's columns 0-309 at plane pixel (10 + i, 15 + j), each channel in its own
// plane; clears rgb_picture_request, which changes nothing that is drawn.
void add_rgb_picture();

// Each: the angle step (sines of the current angles taken, then a -10 or +10, b +10, c -12 or
// +12 by flare_reverse), project_flare_points, then a flare on each of the first N points.
void draw_flares_2();
void draw_flares_4();
void draw_flares_6();
void draw_flares_8();

// Turns the 16 points by `turn` and projects them (depth 1900, centre 160, 68) into flare_screen.
void project_flare_points(const q15_turn& turn);
// The flare sprite centred on (sx, sy): palette components 0, 1, 2 into the green, red and
// blue planes, clamped at 63, clipped to the planes.
void add_flare(int sx, int sy);

// The angles as at program start (reset_scene_state calls it).
void reset_flares();

}  // namespace xmshow
