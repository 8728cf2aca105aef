// The height-field landscape with its glow: a 30 x 30 window of a height picture sampled into a
// grid every frame, tilted, turned and textured by height, the window bouncing over the picture.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once
#include <array>
#include <cstdint>

#include "xmshow/render/render.h"

namespace xmshow {

void scene_landscape_init();
void scene_landscape_draw();
void scene_landscape_update();

inline constexpr int kGridSide = 30;
inline constexpr int kGridVertices = kGridSide * kGridSide;  // 900
inline constexpr int kLandscapeFaces = 1800;

// The grid by rule: x = -1080 + 70 column, y = -1080 + 70 row; faces two per cell, then the
// repeated second faces of the first 59 cells each followed by the degenerate face (0, 0, 0).
extern const std::array<std::int16_t, kGridVertices> grid_x;
extern const std::array<std::int16_t, kGridVertices> grid_y;
extern const std::array<face_record, kLandscapeFaces> landscape_faces;
// The sampled heights, rewritten every frame.
extern std::int16_t heights[kGridVertices];

// Reads 30 rows of 30 bytes from DOS block 2 from byte offset on, 320 bytes apart, into heights.
// A window that would reach past the block ends the run with a render fault.
void sample_heights(std::uint32_t offset);
// envmap_u[i] = envmap_v[i] = -1 - heights[i] / 2: the texel (255 - h / 2, 255 - h / 2).
void landscape_texcoords();
// The first 128 entries of picture slot 0's palette, blue raised by level and red by level / 2
// (each held at 60 or below), to DAC entries 128-254.
void glow_palette(std::int32_t level);
// The palette glow_palette built last (128 entries).
extern std::uint8_t glow_palette_copy[384];

struct landscape_scene_vars {
  std::int32_t window_x, window_y;  // top left corner of the sample window
  std::int32_t step_x, step_y;
  std::uint32_t zoom_ticks;  // frame ticks in positions 31-32
  std::uint32_t tilt;        // degrees, 0-359
  std::int32_t scale;        // 16.16
  std::uint32_t angle;       // +3 per frame
  std::uint32_t last_tick;
};
extern landscape_scene_vars landscape_scene;

// Puts the scene's variables back as at program start (reset_scene_state calls it).
void reset_landscape();

}  // namespace xmshow
