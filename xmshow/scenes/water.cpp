/*
 * Draws a torus above a rippling disc whose texture is rebuilt every frame. The clean water image
 * is copied into block 1, the torus is drawn into it with the _tex routines, then the disc is
 * drawn with that texture and the torus is drawn again on top. The disc's heights come from
 * wave_points, a delay line along each arm that is fed one sine sample per frame. Update sets that
 * sample's shift from a beat counter driven by the music row, and also sets the object's rise or
 * sink, the water's tilt and the spin. All three passes share the transform arrays and
 * face_list_buffer, and the two torus passes share the object_* arrays.
 */
#include "xmshow/scenes/water.h"

#include <cstring>
#include <span>

#include "vpc/pc.h"
#include "xmshow/render/face_list.h"
#include "xmshow/render/mesh_arrays.h"
#include "xmshow/render/rasteriser.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/render/transform.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/scenes/wave.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace xmshow {

std::int16_t wave_points[kWaterArms][kArmPoints];
std::uint32_t wave_phase;
water_scene_vars water_scene;

namespace {

constexpr std::uint8_t kLogoColour = 40;
// Both torus passes use this one scale.
constexpr std::int32_t kObjectScale = 49000;

// The object's arrays, kept apart from the transform arrays; both object passes use them.
std::int16_t object_x[kWaterObjectVertices], object_y[kWaterObjectVertices],
    object_z[kWaterObjectVertices], object_u[kWaterObjectVertices], object_v[kWaterObjectVertices],
    object_sx[kWaterObjectVertices], object_sy[kWaterObjectVertices];

// The disc's normals are not read (rotate_object leaves the texture coordinates alone).
const std::int16_t kNoNormals[kWaterVertices] = {};

// An arithmetic shift, so negative values round down: -3 gives -2.
std::int16_t half(std::int16_t v) { return static_cast<std::int16_t>(v >> 1); }

void store_object() {
  store_transform_output(object_x, object_y, object_z, object_u, object_v, kWaterObjectVertices);
}

}  // namespace

// Init leaves the ripples alone, so only this call clears them.
void reset_water() {
  water_scene = {};
  std::memset(wave_points, 0, sizeof wave_points);
  wave_phase = 0;
}

void wave_step(std::uint32_t shift) {
  const auto sample = static_cast<std::int16_t>(wave_sample(wave_phase, static_cast<int>(shift)));
  for (auto& row : wave_points) {
    // Walks from the outer end inward, so each point takes its neighbour's old value before that
    // neighbour is overwritten. Walking forward would copy point 0 along the whole row.
    for (int c = kArmPoints - 1; c >= 1; --c) {
      // A crest of 64 leaves point 19 as 8: it is halved to 32 at point 10, 16 at point 13 and 8
      // at point 17.
      row[c] = (c == 17 || c == 13 || c == 10) ? half(row[c - 1]) : row[c - 1];
    }
    row[0] = sample;
  }
  // One sine period is 512 table steps, so the fed wave repeats about every 10.24 frames.
  wave_phase += 50;
  vpc::work(vpc::Work::memory_byte, sizeof wave_points);
}

void wave_to_heights() {
  for (int r = 0; r < kWaterArms; ++r)
    for (int c = 0; c < kArmPoints; ++c)
      model_z[kArmPoints * r + c] = static_cast<std::int16_t>(wave_points[r][c] + 40);
  vpc::work(vpc::Work::memory_byte, sizeof wave_points);
}

void shift_water_down() { add_to_array(screen_y, 20, kWaterVertices); }

void ripple_heights() {
  const water_surface& w = water_disc();
  // Decreasing the phase while offsetting each point by 100·c makes the ripple travel along every
  // arm.
  wave_phase -= 30;
  for (int r = 0; r < kWaterArms; ++r)
    for (int c = 0; c < kArmPoints; ++c) {
      const int i = kArmPoints * r + c;
      model_z[i] = static_cast<std::int16_t>(w.z[i] + wave_sample(wave_phase + 100u * c, 11));
    }
  vpc::work(vpc::Work::effect_pixel, kWaterVertices);
}

void scene_water_init() {
  copy_to_block(std::span<const std::uint8_t>(slot_images[1]), block_selectors[2]);
  set_texture_table_tex();
  set_texture_table();
  set_mode13();
  set_dac_range(slot_palettes[1], 128, 384);
  set_dac_range(slot_palettes[2], 0, 384);
  shift_texture_colors(block_selectors[2]);
  // In field order: the object starts 50 below and the water is tilted by 30, matching the rise
  // formulas at zero ticks. The beat is armed with phase 0, and the shift of 11 gives small waves.
  water_scene = {-50, 30, 0, 0, 1, 0, 11, 0, 0, 0};
  show_state.frame_tick = 0;
  set_logo_colour(kLogoColour);
}

void scene_water_draw() {
  const mesh& m = water_object();
  const water_surface& w = water_disc();
  const water_scene_vars& s = water_scene;
  const auto a = static_cast<std::int32_t>(s.angle);
  constexpr int n = kWaterObjectVertices;

  // A clean water texture, then the reflection drawn into it.
  copy_to_block(std::span<const std::uint8_t>(slot_images[2]), block_selectors[1]);
  load_mesh(m);
  // These angles (360 - a, a, 90) differ from the top pass, which uses (a, a, 0).
  rotate_object_envmap(360 - a, a, 90, kObjectScale, n);
  store_object();
  project_points_tex(object_x, object_y, object_z, object_sx, object_sy, n);
  build_face_list_tex(object_z, m.faces, face_list_buffer, object_sx, object_sy, m.face_count(), n);
  draw_face_list_tex(object_sx, object_sy, object_u, object_v, m.faces, face_list_buffer, m.face_count());

  // The rippling surface.
  load_transform_input(w.x, w.y, w.z, kNoNormals, kNoNormals, kNoNormals, kWaterVertices);
  wave_step(s.wave_shift);
  wave_to_heights();
  // The first rotation uses fixed angles at scale 25000. Its output, lowered by 20 in y, is then
  // loaded back as input so the tilt is applied on top of it at scale 65536.
  rotate_object(0, 90, 90, 25000, kWaterVertices);
  add_to_array(rotated_y, 20, kWaterVertices);
  load_transform_input(rotated_x, rotated_y, rotated_z, kNoNormals, kNoNormals, kNoNormals, kWaterVertices);
  rotate_object(360 - s.tilt, 0, 0, 65536, kWaterVertices);
  project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, kWaterVertices);
  shift_water_down();
  // face_list_buffer can be reused because each pass has finished drawing before the next one
  // builds its list.
  build_face_list(rotated_z, w.faces, face_list_buffer, screen_x, screen_y, kWaterFaces, kWaterVertices);
  draw_face_list(screen_x, screen_y, w.u, w.v, w.faces, face_list_buffer, kWaterFaces);

  // The object over the water.
  load_mesh(m);
  rotate_object_envmap(a, a, 0, kObjectScale, n);
  store_object();
  // Added after the store, so only this pass's object moves and the texture pass is unaffected.
  add_to_array(object_y, s.y_offset, n);
  project_points(object_x, object_y, object_z, object_sx, object_sy, n);
  build_face_list(object_z, m.faces, face_list_buffer, object_sx, object_sy, m.face_count(), n);
  draw_face_list(object_sx, object_sy, object_u, object_v, m.faces, face_list_buffer, m.face_count());

  stamp_mask(kWindowOffset, kLogoColour);
  present_renderbuf();
}

void scene_water_update() {
  water_scene_vars& s = water_scene;
  const std::uint32_t t = read_word(show_state.frame_tick);
  const std::uint32_t d = t - s.last_tick;
  const std::uint32_t row = read_word(show_state.music_row);
  if (t > 0 && t < 288) {
    s.rise_ticks += d;
    // Over 286 rise ticks, y_offset goes from -50 to 0 and tilt goes from 30 to 89; the sink
    // window runs the same path back.
    s.y_offset = static_cast<std::int32_t>(s.rise_ticks * 25 / 143.0 - 50);
    s.tilt = static_cast<std::int32_t>(s.rise_ticks * 5 / 24.0 + 30);
  }
  if (t > 504 && t < 792) {
    s.sink_ticks += d;
    s.y_offset = static_cast<std::int32_t>(-(s.sink_ticks * 25 / 143.0));
    s.tilt = static_cast<std::int32_t>(90 - s.sink_ticks * 5 / 24.0);
  }
  std::uint32_t p = s.beat_phase;
  // When the row passes 32 while the beat is armed, p is set to 1, and the increment below makes
  // it 2. Frames with p at 2, 3 and 4 use shift 10 (large waves). At 5 the beat re-arms with p =
  // 0, which gives shift 11. While the row stays above 32, this gives 3 large frames out of every
  // 4.
  if (row > 32 && s.beat_armed != 0) {
    s.beat_armed = 0;
    p = 1;
  }
  if (s.beat_armed == 0) p += 1;
  if (p == 5) {
    s.beat_armed = 1;
    p = 0;
  }
  s.wave_shift = p == 0 ? 11 : 10;
  s.beat_phase = p;
  s.spin_ticks += d;
  // Wrapping at 720 keeps angle = spin / 2 within 0-359.
  if (s.spin_ticks >= 720) s.spin_ticks = 0;
  s.angle = s.spin_ticks / 2;
  s.last_tick = t;
}

}  // namespace xmshow
