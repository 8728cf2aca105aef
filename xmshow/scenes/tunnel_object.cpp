/*
 * Runs the section where the small torus spins over tunnel pair A, with beat columns and the logo
 * on top. Init loads the textures, palettes and maps and puts the object far back. Each update
 * turns ticks since last_tick into wobble, distance and spin. Each draw builds one frame in block
 * 0 and shows it. The spin angle stays in tunnel_object, where the sprite scene picks it up.
 */
#include "xmshow/scenes/tunnel_object.h"

#include "xmshow/render/face_list.h"
#include "xmshow/render/mesh_arrays.h"
#include "xmshow/render/rasteriser.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/render/transform.h"
#include "xmshow/scenes/overlay.h"
#include "xmshow/scenes/panels.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/scenes/small_object.h"
#include "xmshow/scenes/tunnel.h"
#include "xmshow/scenes/wave.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace xmshow {

namespace {

constexpr int kLogoColour = 127;
constexpr std::int32_t kTunnelStep = 2;
// Matches the small object's normals of length 125 for its environment map.
constexpr std::int32_t kObjectScale = 60000;
constexpr std::int32_t kStartZ = -2500;
constexpr std::int32_t kNearerPerTick = 14;
constexpr std::int32_t kBackPerTick = 15;

// The k-th listed member is filled once the beat counter reaches k. For example, {1, 3, 2} with a
// count of 2 fills columns 1 and 3.
void beat_columns(panel_set set, const std::uint32_t& beat_count, std::initializer_list<int> members) {
  std::uint32_t k = 1;
  for (const int member : members) {
    if (read_word(beat_count) >= k) fill_column(set, member, block_selectors[0]);
    ++k;
  }
}

}  // namespace

tunnel_object_vars tunnel_object{};

void reset_tunnel_object() { tunnel_object = {}; }

void draw_beat_columns(std::uint32_t position) {
  switch (position) {
    // Positions 61 and 64 share the three-column set; every other position draws no columns.
    case 61:
    case 64: beat_columns(panel_set::three_columns, show_state.beat_count_3, {1, 3, 2}); break;
    case 62: beat_columns(panel_set::six_columns, show_state.beat_count_6, {1, 2, 3, 4, 5, 6}); break;
    case 63: beat_columns(panel_set::eight_columns, show_state.beat_count_8, {8, 7, 6, 5, 4, 3, 2, 1}); break;
    default: break;
  }
}

// Block 1 gets slot 0's tunnel texture and block 4 gets slot 1's object texture. Each palette is
// 384 bytes, or 128 colours: slot 1 from colour 128, slot 0 from colour 0.
void scene_tunnel_object_init() {
  copy_to_block(slot_images[0], block_selectors[1]);
  load_tunnel_maps(tunnel_pair_a());
  copy_to_block(slot_images[1], block_selectors[4]);
  shift_texture_colors(block_selectors[4]);
  set_texture_table();
  set_dac_range(slot_palettes[1], 128, 384);
  set_dac_range(slot_palettes[0], 0, 384);
  tunnel_object = {};
  tunnel_object.z_offset = kStartZ;
  // frame_tick restarts at 0 to match the zeroed last_tick, so the first update's tick difference
  // is small.
  show_state.frame_tick = 0;
  set_overscan(kColumnColour);
  set_logo_colour(kLogoColour);
}

// Order matters: the tunnel fills block 0 first, the object is rendered and laid over it, the
// columns go over the object, and the logo goes last before the block is shown.
void scene_tunnel_object_draw() {
  const tunnel_object_vars& s = tunnel_object;
  const auto angle = static_cast<std::int32_t>(s.angle);
  const mesh& object = small_object();
  const std::int32_t n = object.vertices();
  tunnel_step(kTunnelStep, kTunnelStep);
  load_mesh(object);
  wobble_vertices(s.wobble_phase, static_cast<std::uint32_t>(n));
  rotate_object_envmap(angle, angle, angle, kObjectScale, n);
  // The distance is added after rotation so the object turns about its own centre, then projected.
  add_to_array(rotated_z, s.z_offset, n);
  project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, n);
  build_face_list(rotated_z, object.faces, face_list_buffer, screen_x, screen_y, object.face_count(), n);
  draw_face_list(screen_x, screen_y, envmap_u, envmap_v, object.faces, face_list_buffer, object.face_count());
  overlay_renderbuf(kWindowOffset);
  draw_beat_columns(read_word(show_state.music_position));
  stamp_mask_block0(kLogoColour);
  show_block(block_selectors[0]);
}

// d is the number of ticks since the last update; unsigned subtraction stays correct across a
// wrap. In rows 0, 32 and 63 or later the object neither wobbles nor moves, but it keeps spinning.
void scene_tunnel_object_update() {
  tunnel_object_vars& s = tunnel_object;
  const std::uint32_t t = read_word(show_state.frame_tick);
  const std::uint32_t d = t - s.last_tick;
  const std::uint32_t row = read_word(show_state.music_row);
  if (row > 0 && row < 32) {
    s.wobble_ticks += d;
    s.wobble_phase = s.wobble_ticks / 3;
    s.z_offset += kNearerPerTick * static_cast<std::int32_t>(d);
  }
  if (row > 32 && row < 63) {
    s.wobble_ticks += d;
    s.wobble_phase = s.wobble_ticks / 3;
    s.z_offset -= kBackPerTick * static_cast<std::int32_t>(d);
  }
  s.spin_ticks += d;
  // The angle resets to 0 rather than wrapping by 360, so 358 + 5 gives 0, not 3.
  if (s.spin_ticks >= 360) s.spin_ticks = 0;
  s.angle = s.spin_ticks;
  s.last_tick = t;
}

}  // namespace xmshow
