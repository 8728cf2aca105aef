/*
 * Runs three show scenes that each draw one environment-mapped object over a background picture (a
 * bowl, a wobbling blob and the closing mark), plus one that spins a small object in block 0. Each
 * init loads its texture block, texture table and palette halves and zeroes the frame tick. Each
 * draw runs the transform pipeline from load_mesh through projection and the face lists to the
 * logo stamp and present. Each update turns elapsed frame ticks into spin, motion and depth in its
 * scene's variables record. Envmap and wobble share draw_over_picture; the finale and block draws
 * are written out in full.
 */
#include "xmshow/scenes/object_scenes.h"

#include <cmath>
#include <numbers>
#include <span>

#include "xmshow/render/face_list.h"
#include "xmshow/render/mesh_arrays.h"
#include "xmshow/render/rasteriser.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/render/transform.h"
#include "xmshow/scenes/object_meshes.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/scenes/small_object.h"
#include "xmshow/scenes/wave.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/picture_slots.h"
#include "xmshow/show/show.h"

namespace xmshow {

envmap_scene_vars envmap_scene;
wobble_scene_vars wobble_scene;
finale_scene_vars finale_scene;
// Degrees; the block scene has no update, so its draw advances this itself.
std::uint32_t block_scene_angle;

namespace {

// Fixed 16.16 scales for these objects; the wobble's scale lives in its variables and grows.
constexpr std::int32_t kEnvmapScale = 110000;
constexpr std::int32_t kFinaleScale = 40000;
constexpr std::int32_t kBlockScale = 60000;
constexpr std::int32_t kFinaleStartZ = -5800;
constexpr std::uint8_t kLogoColour = 255;
// The finale stamps the logo in entry 127 rather than 255, which lies in the upper half that slot
// 3's palette fills.
constexpr std::uint8_t kFinaleLogoColour = 127;

// A closed path in the order of a Lissajous figure: x makes two turns and y three in one run
// through the table, so it wanders over the screen and comes back to entry 0 smoothly.
std::array<std::int32_t, kMotionEntries> make_path(double amplitude, double start, int turns,
                                                   bool cosine) {
  std::array<std::int32_t, kMotionEntries> t{};
  // The phase that puts the start value at entry 0.
  const double phase = cosine ? std::acos(start / amplitude) : std::asin(start / amplitude);
  for (int k = 0; k < kMotionEntries; ++k) {
    const double a = 2 * std::numbers::pi * turns * k / kMotionEntries + phase;
    t[k] = static_cast<std::int32_t>(std::lround(amplitude * (cosine ? std::cos(a) : std::sin(a))));
  }
  return t;
}

std::span<const std::uint8_t> picture(int slot) {
  return std::span<const std::uint8_t>(slot_images[slot], kPictureBytes);
}
// picture covers kPictureBytes of a slot; texture covers the slot's whole array.
std::span<std::uint8_t> texture(int slot) { return std::span<std::uint8_t>(slot_images[slot]); }

// Spin that drops the excess over a whole turn: an accumulator that reaches its limit
// starts again at 0.
std::uint32_t spin(std::uint32_t ticks, std::uint32_t limit) { return ticks >= limit ? 0 : ticks; }

// The object pipeline of the envmap and wobble scenes: slot 1's picture, the mesh (wobbled
// when a phase is given) turned by one angle on all three axes, moved in depth and on the
// screen, its visible faces, the logo, the present.
struct object_pose {
  std::uint32_t angle;
  std::int32_t scale, z_offset, offset_x, offset_y;
};

void draw_over_picture(const mesh& m, const object_pose& p, const std::uint32_t* wobble_phase) {
  const std::int32_t n = m.vertices();
  // The background goes in first; everything after draws over it.
  copy_picture_to_window(picture(1));
  load_mesh(m);
  // Placed between load_mesh and the rotation, so the wobble acts before the object is turned.
  if (wobble_phase != nullptr) wobble_vertices(*wobble_phase, static_cast<std::uint32_t>(n));
  const auto a = static_cast<std::int32_t>(p.angle);
  rotate_object_envmap(a, a, a, p.scale, n);
  // The depth offset goes in before projection, so it changes the perspective size; the screen
  // offsets are added after it, in screen units.
  add_to_array(rotated_z, p.z_offset, n);
  project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, n);
  add_to_array(screen_x, p.offset_x, n);
  add_to_array(screen_y, p.offset_y, n);
  build_face_list(rotated_z, m.faces, face_list_buffer, screen_x, screen_y, m.face_count(), n);
  draw_face_list(screen_x, screen_y, envmap_u, envmap_v, m.faces, face_list_buffer, m.face_count());
  stamp_mask(kWindowOffset, kLogoColour);
  present_renderbuf();
}

}  // namespace

const std::array<std::int32_t, kMotionEntries> envmap_path_x = make_path(90, 49, 2, false);
const std::array<std::int32_t, kMotionEntries> envmap_path_y = make_path(86, 86, 3, true);

void reset_object_scenes() {
  envmap_scene = {};
  wobble_scene = {};
  finale_scene = {};
  block_scene_angle = 0;
}

// --- envmap object ---

void scene_envmap_object_init() {
  copy_to_block(texture(0), block_selectors[0]);
  set_texture_table();
  set_dac_range(slot_palettes[0], 0, 384);
  // The lower DAC half gets slot 0's palette for the texture, the upper half slot 1's for the
  // background shifted below.
  set_dac_range(slot_palettes[1], 128, 384);
  // The background moves into the upper palette half, where it stays for the wobble scene.
  add_to_picture(std::span<std::uint8_t>(slot_images[1], kPictureBytes), 128);
  // The first two values are entry 0 of each path, which the update also picks at tick 0.
  envmap_scene = {envmap_path_x[0], envmap_path_y[0], 0, 0, 0, 0};
  show_state.frame_tick = 0;
  set_overscan(53);
  set_logo_colour(kLogoColour);
}

void scene_envmap_object_draw() {
  const envmap_scene_vars& s = envmap_scene;
  draw_over_picture(envmap_object(), {s.angle, kEnvmapScale, s.z_offset, s.screen_offset_x,
                                      s.screen_offset_y}, nullptr);
}

void scene_envmap_object_update() {
  envmap_scene_vars& s = envmap_scene;
  const std::uint32_t t = read_word(show_state.frame_tick);
  // Two table entries per tick, computed in 64 bits so that 2t cannot overflow before the modulo.
  const std::uint64_t entry = (2 * std::uint64_t{t}) % kMotionEntries;
  s.screen_offset_x = envmap_path_x[entry];
  s.screen_offset_y = envmap_path_y[entry];
  // Before tick 300, z_offset keeps its init value. After it, z_offset falls by 1 every 10 ticks,
  // truncated: tick 400 gives -10.
  if (t > 300) s.z_offset = static_cast<std::int32_t>(-((t - 300) * 0.1));
  s.spin_ticks = spin(s.spin_ticks + (t - s.last_tick), 720);
  // spin wraps at 720 ticks, and halving gives 0-359 degrees, one turn per 720 ticks.
  s.angle = s.spin_ticks / 2;
  s.last_tick = t;
}

// --- wobble object ---

void scene_wobble_object_init() {
  copy_to_block(texture(2), block_selectors[4]);
  set_texture_table();
  set_dac_range(slot_palettes[2], 0, 384);
  set_dac_range(slot_palettes[1], 128, 384);
  // -97 and -100 are the bases the update adds approach_step to, and 170000 is the scale the
  // growth starts from.
  wobble_scene = {-97, -100, -800, 170000, 0, 0, 0, 0, 0, 0, 0};
  show_state.frame_tick = 0;
  show_state.white_flash_upper = 0;  // an upper flash still pending from the scene before
  set_overscan(0);
  set_logo_colour(kLogoColour);
}

void scene_wobble_object_draw() {
  const wobble_scene_vars& s = wobble_scene;
  draw_over_picture(wobble_object(), {s.angle, s.scale, s.z_offset, s.screen_offset_x,
                                      s.screen_offset_y}, &s.wobble_phase);
}

void scene_wobble_object_update() {
  wobble_scene_vars& s = wobble_scene;
  const std::uint32_t t = read_word(show_state.frame_tick);
  const std::uint32_t d = t - s.last_tick;
  s.wobble_ticks += d;
  // The wobble phase advances once every 3 ticks.
  s.wobble_phase = s.wobble_ticks / 3;
  // 5t / 17 stays below 100 until tick 339, so the object slides up to 99 units diagonally. Ticks
  // 340-343 give exactly 100, when neither branch runs, and growth starts at tick 344 (step 101).
  s.approach_step = static_cast<std::uint32_t>(std::uint64_t{t} * 5 / 17);
  if (s.approach_step < 100) {
    s.screen_offset_x = -97 + static_cast<std::int32_t>(s.approach_step);
    s.screen_offset_y = -100 + static_cast<std::int32_t>(s.approach_step);
    s.z_offset += 1;  // once per update call, not per tick
  }
  if (s.approach_step > 100) {
    s.grow_ticks += d;
    // At 140 per grow tick, the scale doubles to 340000 after about 1214 ticks.
    s.scale = static_cast<std::int32_t>(170000 + 140 * s.grow_ticks);
  }
  s.spin_ticks = spin(s.spin_ticks + d, 720);
  s.angle = s.spin_ticks / 2;
  s.last_tick = t;
}

// --- finale object ---

void scene_finale_object_init() {
  copy_to_block(texture(0), block_selectors[0]);
  set_texture_table();
  // The approach starts from the far start distance even before its first step has run.
  finale_scene = {kFinaleStartZ, 0, 90, 270, 0, kFinaleStartZ, 0};
  show_state.frame_tick = 0;
  // Slot 3's picture moves into the upper DAC half, which slot 3's palette fills below.
  add_to_picture(std::span<std::uint8_t>(slot_images[3], kPictureBytes), 128);
  set_dac_range(slot_palettes[0], 0, 384);
  set_dac_range(slot_palettes[3], 128, 384);
  set_overscan(113);
  set_logo_colour(kFinaleLogoColour);
}

void scene_finale_object_draw() {
  const mesh& m = finale_object();
  const finale_scene_vars& s = finale_scene;
  const std::int32_t n = m.vertices();
  copy_picture_to_window(picture(3));
  load_mesh(m);
  const auto a = static_cast<std::int32_t>(s.finale_angle);
  rotate_object_envmap(a, a, a, kFinaleScale, n);
  add_to_array(rotated_z, s.z_offset, n);
  // drift shifts y by +drift and x by -drift, a diagonal. The update keeps drift at 0 or below, so
  // the shift is toward -y and +x.
  add_to_array(rotated_y, s.drift, n);
  add_to_array(rotated_x, -s.drift, n);
  project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, n);
  build_face_list_reversed(rotated_z, m.faces, face_list_buffer, screen_x, screen_y, m.face_count(), n);
  draw_face_list(screen_x, screen_y, envmap_u, envmap_v, m.faces, face_list_buffer, m.face_count());
  stamp_mask(kWindowOffset, kFinaleLogoColour);
  present_renderbuf();
}

void scene_finale_object_update() {
  finale_scene_vars& s = finale_scene;
  const std::uint32_t t = read_word(show_state.frame_tick);
  const std::uint32_t d = t - s.last_tick;
  const std::uint32_t position = read_word(show_state.music_position);
  std::int32_t z = s.z_offset;
  // Ticks 1-129: approach_z = -5800 + 47 move_ticks. With all 129 ticks counted it reaches -5800 +
  // 6063 = 263.
  if (t > 0 && t < 130) {
    s.move_ticks += d;
    s.approach_z = kFinaleStartZ + 47 * static_cast<std::int32_t>(s.move_ticks);
    z = s.approach_z;
  }
  // Tick 130 is in neither window, so z holds. From tick 131 until music position 78 the mark
  // spins, 1080 ticks a turn, and move_ticks is held at 0 so that the retreat below starts from
  // it.
  if (t > 130 && position < 78) {
    s.finale_spin_ticks = spin(s.finale_spin_ticks + d, 1080);
    s.finale_angle = s.finale_spin_ticks / 3;
    s.move_ticks = 0;
  }
  if (position == 78) {
    s.move_ticks += d;
    // At position 78 the mark falls back 15 units per tick from where the approach ended and
    // drifts one unit per tick.
    z = s.approach_z - 15 * static_cast<std::int32_t>(s.move_ticks);
    s.drift = -static_cast<std::int32_t>(s.move_ticks);
  }
  s.last_tick = t;
  // z defaults to the last z_offset, so outside these windows the depth holds.
  s.z_offset = z;
}

// --- block object (not in the show script) ---

void scene_block_object_init() {
  copy_to_block(texture(1), block_selectors[4]);
  set_texture_table();
  set_dac_range(slot_palettes[1], 0, kPaletteBytes);
}

void scene_block_object_draw() {
  const mesh& m = small_object();
  const std::int32_t n = m.vertices();
  // Block 0 itself is cleared and drawn into each frame, then shown with show_block instead of
  // present_renderbuf.
  clear_block(block_selectors[0]);
  load_mesh(m);
  const auto a = static_cast<std::int32_t>(block_scene_angle);
  rotate_object_envmap(a, a, a, kBlockScale, n);
  project_points_320(rotated_x, rotated_y, rotated_z, screen_x, screen_y, n);
  build_face_list_unclipped(rotated_z, m.faces, face_list_buffer, screen_x, screen_y, m.face_count(), n);
  draw_face_list_block0(screen_x, screen_y, envmap_u, envmap_v, m.faces, face_list_buffer, m.face_count());
  // Three degrees a frame, wrapping at 360.
  block_scene_angle += 3;
  if (block_scene_angle >= 360) block_scene_angle = 0;
  show_block(block_selectors[0]);
}

}  // namespace xmshow
