// The flat-shaded ring drawn straight into the RGB planes: 128 faces sorted farthest first and
// filled in grey levels that brighten with nearness, glowing sprites on four of its vertices,
// and the planes darkened a little after every frame, so the ring leaves fading trails. The
// music adds, for one frame, a background picture (rgb_object_mode 1 and 3) and full-brightness
// sprites (2 and 3).
#pragma once
#include <array>
#include <cstdint>

#include "xmshow/scenes/q15_turn.h"

namespace xmshow {

inline constexpr int kRingVertices = 128;
inline constexpr int kRingFaces = 128;
inline constexpr int kObjectSpriteWidth = 100, kObjectSpriteHeight = 50;

struct ring_face {
  std::uint16_t v[3];
};

// Built-in data: the ring (a band of 64 segments turning once about its own centre line as it
// goes round), the background picture (320 x 100, columns 310-319 unused) and the sprite, each
// with its palette.
extern const std::array<point3, kRingVertices> ring_vertices;
extern const std::array<ring_face, kRingFaces> ring_faces;
extern const std::array<std::uint8_t, 320 * 100> object_background;
extern const std::array<std::uint8_t, 768> object_background_palette;
extern const std::array<std::uint8_t, kObjectSpriteWidth * kObjectSpriteHeight> object_sprite;
extern const std::array<std::uint8_t, 768> object_sprite_palette;

// The ring's angles a, b, c (0-511, each +4 a frame) and this frame's working arrays: turned
// vertices, screen points, and the faces in drawing order (farthest first) with their keys.
struct object_angle_state {
  std::uint16_t a, b, c;
};
extern object_angle_state object_angles;
extern std::array<point3, kRingVertices> ring_turned;
extern std::array<screen_point, kRingVertices> ring_screen;
extern std::array<std::uint16_t, kRingFaces> sorted_faces;
extern std::array<std::int16_t, kRingFaces> sorted_keys;

// One frame: background or sprite brightness by rgb_object_mode, the turn, the depth sort, the
// faces with the sprites before faces 1, 32, 64 and 96, fade_rgb_planes; rgb_object_mode := 0.
void object_rgb_frame();

// A flat triangle: three screen points (unsigned 16-bit) and a colour for all three planes.
struct rgb_triangle {
  std::uint16_t x[3], y[3];
  std::uint8_t colour;
};
// Fills the triangle row by row between an edge from the top to the bottom vertex and one from
// the top to the middle and on to the bottom, both stepped with an integer error term; with
// interrupts disabled throughout. Pixels outside the 320 x 200 planes are not drawn.
void fill_triangle_rgb(const rgb_triangle& t);

// Plane rows 0-149 darkened: red by 4, green and blue by 5 at even x and 6 at odd x, floor 0.
void fade_rgb_planes();

// Insertion sort of the faces by key (sum of the turned z, 16-bit): each face in turn goes in
// front of the first stored face whose key is not larger, so the largest key comes first and
// among equal keys the later face.
void sort_ring_faces();

// The angles as at program start (reset_scene_state calls it).
void reset_rgb_object();

}  // namespace xmshow
