/*
 * Renders a moving height field. Each frame, a 30 x 30 byte window of the picture held in DOS
 * block 2 becomes vertex heights on a fixed grid. The grid is turned by three chained rotations,
 * projected, textured by height and drawn, then the logo is stamped and the buffer presented. The
 * update routine, run between draws, bounces the window's corner across the picture, drives the
 * tilt and scale zoom during music positions 31-32, and fades the glow palette out from the shared
 * show state. scene_landscape_init must run first: it fills blocks 1 and 2, sets the palette and
 * the starting variables, and zeroes the frame tick that the update measures from.
 */
#include "xmshow/scenes/landscape.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "vpc/pc.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/rasteriser.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/render/transform.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace xmshow {

std::int16_t heights[kGridVertices];
std::uint8_t glow_palette_copy[384];
landscape_scene_vars landscape_scene;

namespace {

constexpr std::uint8_t kLogoColour = 255;
constexpr std::uint32_t kRowBytes = 320;

// Column (or row) k gives -1080 + 70 k, so the 30 values run from -1080 to 950 in steps of 70.
std::array<std::int16_t, kGridVertices> make_grid(bool rows) {
  std::array<std::int16_t, kGridVertices> g{};
  for (int r = 0; r < kGridSide; ++r)
    for (int c = 0; c < kGridSide; ++c)
      g[kGridSide * r + c] = static_cast<std::int16_t>(-1080 + 70 * (rows ? r : c));
  return g;
}

std::array<face_record, kLandscapeFaces> make_faces() {
  std::array<face_record, kLandscapeFaces> f{};
  const auto idx = [](int i) { return static_cast<std::uint16_t>(i); };
  int n = 0;
  for (int r = 0; r < kGridSide - 1; ++r)
    for (int c = 0; c < kGridSide - 1; ++c) {
      // Vertex i is the cell's top left, i + 1 its right neighbour, i + 30 the one below and i +
      // 31 the diagonal, so both faces share the diagonal i to i + 31. The 29 x 29 cells give 1682
      // faces, leaving 118, which is 59 whole pairs for the loop below.
      const int i = kGridSide * r + c;
      f[n++] = {idx(i), idx(i + 1), idx(i + 31), 1};
      f[n++] = {idx(i), idx(i + 30), idx(i + 31), 1};
    }
  // The rest repeats the second faces of cells (0, 0) on, each followed by (0, 0, 0).
  for (int k = 0; n < kLandscapeFaces; ++k) {
    const int r = k / (kGridSide - 1), c = k % (kGridSide - 1), i = kGridSide * r + c;
    f[n++] = {idx(i), idx(i + 30), idx(i + 31), 1};
    if (n < kLandscapeFaces) f[n++] = {0, 0, 0, 1};
  }
  return f;
}

// The normal inputs of the first rotation are immaterial (its texture coordinates are replaced
// by landscape_texcoords), so they stay zero.
const std::int16_t kNoNormals[kGridVertices] = {};

}  // namespace

const std::array<std::int16_t, kGridVertices> grid_x = make_grid(false);
const std::array<std::int16_t, kGridVertices> grid_y = make_grid(true);
const std::array<face_record, kLandscapeFaces> landscape_faces = make_faces();

void reset_landscape() {
  landscape_scene = {};
  std::fill(std::begin(heights), std::end(heights), std::int16_t{0});
  std::memset(glow_palette_copy, 0, sizeof glow_palette_copy);
}

void sample_heights(std::uint32_t offset) {
  constexpr std::uint32_t kSpan = (kGridSide - 1) * kRowBytes + kGridSide;
  // The sum is taken in 64 bits so a huge offset cannot wrap past the check. kSpan is 29 x 320 +
  // 30 = 9310, from the window's first byte to just past its last.
  require(std::uint64_t{offset} + kSpan <= kBlockBytes, "sample_heights", "window beyond block 2");
  const auto block = vpc::mem(block_selectors[2], offset, kSpan);
  for (int r = 0; r < kGridSide; ++r)
    for (int c = 0; c < kGridSide; ++c) heights[kGridSide * r + c] = block[r * kRowBytes + c];
  // A byte widened and stored as a word: an effect pixel each.
  vpc::work(vpc::Work::effect_pixel, kGridVertices);
}

void landscape_texcoords() {
  for (int i = 0; i < kGridVertices; ++i) {
    // h >> 1 halves the height and ~ gives -1 - h / 2. For h = 200 that is -101, whose low byte is
    // 155 = 255 - 100, so higher ground reads lower texels.
    const auto t = static_cast<std::int16_t>(~(heights[i] >> 1));
    envmap_u[i] = t;
    envmap_v[i] = t;
  }
  vpc::work(vpc::Work::effect_pixel, kGridVertices);
}

void glow_palette(std::int32_t level) {
  std::memcpy(glow_palette_copy, slot_palettes[0], sizeof glow_palette_copy);
  const auto raise = [](std::uint8_t& component, std::int32_t by) {
    // The sum is cut to 8 bits, then capped. Component 30 with level 20 gives 50; 50 with 20 gives
    // 70 and is held at 60. A component already above 60 comes down to 60 even at level 0.
    const auto v = static_cast<std::uint8_t>(component + by);
    component = v >= 60 ? 60 : v;
  };
  for (int e = 0; e < 128; ++e) raise(glow_palette_copy[3 * e + 2], level);
  for (int e = 0; e < 128; ++e) raise(glow_palette_copy[3 * e + 0], level >> 1);
  // Entries 0-126 to DAC 128-254: the logo colour in 255 stays.
  set_dac_range(glow_palette_copy, 128, 381);
  vpc::work(vpc::Work::effect_pixel, 2 * 128);
}

void scene_landscape_init() {
  // Block 1 gets slot 0's image; block 2 gets slot 2's picture, which sample_heights reads as
  // heights.
  copy_to_block(std::span<const std::uint8_t>(slot_images[0]), block_selectors[1]);
  copy_to_block(std::span<const std::uint8_t>(slot_images[2], kPictureBytes), block_selectors[2]);
  set_texture_table();
  set_dac_range(slot_palettes[0], 0, kPaletteBytes);
  // In field order: window at (0, 0), step_x 1, step_y 0 (the first update turns it to 1, since
  // window_y < 10), tilt 30, scale 20000, angle and last_tick 0. A last_tick of 0 matches the
  // frame tick zeroed next.
  landscape_scene = {0, 0, 1, 0, 0, 30, 20000, 0, 0};
  show_state.frame_tick = 0;
  set_logo_colour(kLogoColour);
}

void scene_landscape_draw() {
  landscape_scene_vars& s = landscape_scene;
  // The window's corner (x, y) is byte 320 y + x of the picture, its rows being 320 bytes apart.
  sample_heights(static_cast<std::uint32_t>(kRowBytes * s.window_y + s.window_x));
  load_transform_input(grid_x, grid_y, heights, kNoNormals, kNoNormals, kNoNormals, kGridVertices);
  // Only this first turn carries the scene's scale; the two chained turns use 65536, which is 1.0
  // in 16.16.
  rotate_object_envmap(270, 0, 0, s.scale, kGridVertices);
  // Each rotation's output is the next one's model, with a fresh matrix.
  const auto chain = [] {
    load_transform_input(rotated_x, rotated_y, rotated_z, envmap_u, envmap_v, envmap_v, kGridVertices);
  };
  chain();
  rotate_object_envmap(0, static_cast<std::int32_t>(s.angle), 0, 65536, kGridVertices);
  chain();
  rotate_object_envmap(static_cast<std::int32_t>(s.tilt), 0, 0, 65536, kGridVertices);
  project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, kGridVertices);
  // Runs after the last rotation, so the height-based coordinates replace those the rotations left
  // in envmap_u and envmap_v.
  landscape_texcoords();
  build_face_list_nocull(rotated_z, landscape_faces, face_list_buffer, screen_x, screen_y,
                         kLandscapeFaces, kGridVertices);
  draw_face_list(screen_x, screen_y, envmap_u, envmap_v, landscape_faces, face_list_buffer,
                 kLandscapeFaces);
  // Three degrees a frame: 120 frames make a full turn.
  s.angle += 3;
  if (s.angle >= 360) s.angle = 0;
  if (show_state.glow_level > 0) {
    toggle_masked_window(std::span<const std::uint8_t>(slot_images[3], kPictureBytes));
  }
  // The logo is stamped after the faces and the glow window, so it stays on top, and only then is
  // the buffer presented.
  stamp_mask(kWindowOffset, kLogoColour);
  present_renderbuf();
}

void scene_landscape_update() {
  landscape_scene_vars& s = landscape_scene;
  show_state_record& g = show_state;
  const std::uint32_t t = read_word(g.frame_tick);
  // Unsigned subtraction keeps d right across a wrap of the 32-bit tick.
  const std::uint32_t d = t - s.last_tick;
  const std::uint32_t position = read_word(g.music_position);
  // The bounds are tested before the move at the end, so the corner overshoots by one: x runs 19
  // to 261 and y 9 to 161. The window's last column, 261 + 29 = 290, stays inside a 320-byte row.
  if (s.window_x > 260) s.step_x = -1;
  if (s.window_x < 20) s.step_x = 1;
  if (s.window_y < 10) s.step_y = 1;
  if (s.window_y > 160) s.step_y = -1;
  if (position > 30 && position < 33) {
    // zoom_ticks is cleared only by init or reset, so it resumes where it stopped. For example,
    // 500 ticks give tilt 500 / 5 + 30 = 130 and scale 20000 - 10000 = 10000.
    s.zoom_ticks += d;
    // Past 1650 ticks of zoom the tilt would leave the degree table: it turns on round.
    s.tilt = (s.zoom_ticks / 5 + 30) % 360;
    s.scale = static_cast<std::int32_t>(20000 - 20 * s.zoom_ticks);
  } else {
    s.tilt = 30;
    s.scale = 20000;
  }
  if (g.glow_active != 0 && g.glow_strength > 0) {
    g.glow_ticks += static_cast<std::int32_t>(d);
    // Strength falls 1.5 per tick from 250: at 100 glow ticks it is 100 and the level 20. Below a
    // strength of 5 the level is 0 and the palette is left alone.
    g.glow_strength = static_cast<std::int32_t>(250 - 1.5 * g.glow_ticks);
    g.glow_level = g.glow_strength / 5;
    if (g.glow_level > 0) glow_palette(g.glow_level);
  }
  // Once the strength is negative, the block above stops running and every update rewrites the
  // base palette with level 0.
  if (g.glow_strength < 0) glow_palette(0);
  s.last_tick = t;
  s.window_x += s.step_x;
  s.window_y += s.step_y;
}

}  // namespace xmshow
