/*
 * Animates object A and object B together by merging them into one set of vertex and face arrays,
 * so that a single depth-sorted face list draws both and their faces sort against each other. Init
 * puts two slot images into DOS blocks, sets the palette ranges, builds both of B's vertex records
 * and merges A's faces with B's. Init must run before draw, because draw reads pair_faces and
 * object_b. Each draw transforms A into entries 0-435 of the pair arrays and B into entries
 * 436-835, then builds, draws and presents the list. Update turns frame-tick windows and the music
 * position into the fields that draw reads.
 */
#include "xmshow/scenes/two_objects.h"

#include <algorithm>
#include <cstring>
#include <span>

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

std::int16_t pair_sx[kPairVertices], pair_sy[kPairVertices], pair_z[kPairVertices],
    pair_u[kPairVertices], pair_v[kPairVertices];
face_record pair_faces[kPairFaces];
two_objects_scene_vars two_objects_scene;

namespace {

constexpr std::uint8_t kLogoColour = 63;
constexpr std::uint32_t kLastDropIndex = kDropEntries - 1;  // 73
// The sorted list that build_face_list fills and draw_face_list reads every frame; it is only
// touched in this file.
visible_face pair_face_list[kPairListEntries];

// drop_table has 74 entries; an index that would pass its end stays at the last (no lift).
std::uint32_t drop(std::uint32_t index) { return std::min(index, kLastDropIndex); }

}  // namespace

// Init clears only the scene variables, so this is the one place that also zeroes the merged
// arrays.
void reset_two_objects() {
  two_objects_scene = {};
  for (std::int16_t* a : {pair_sx, pair_sy, pair_z, pair_u, pair_v}) std::fill_n(a, kPairVertices, 0);
  std::memset(pair_faces, 0, sizeof pair_faces);
  std::memset(pair_face_list, 0, sizeof pair_face_list);
}

// The shift of 10 keeps the offset within -64 to 63. For example, phase 127 reads the peak entry
// 65535, which gives 63; phase 1151 wraps to the same entry.
void offset_by_wave(values array, std::uint32_t phase, std::int32_t count) {
  add_to_array(array, wave_sample(phase, 10), count);
}

void scene_two_objects_init() {
  copy_to_block(std::span<const std::uint8_t>(slot_images[0]), block_selectors[0]);
  copy_to_block(std::span<const std::uint8_t>(slot_images[1]), block_selectors[1]);
  set_dac_range(slot_palettes[3], 0, 192);
  set_dac_range(slot_palettes[0], 64, 192);
  set_dac_range(slot_palettes[1], 128, 384);
  set_texture_table();
  shift_texture_colors(block_selectors[1]);
  // Object B's shapes and the merged faces: A's as stored, then B's behind A's vertices.
  object_b = as_object_vertices(object_b_mesh());
  object_b_second_shape = as_object_vertices(object_b_second_mesh());
  const std::vector<face_record>& a_faces = object_a().shape.faces;
  std::copy(a_faces.begin(), a_faces.end(), pair_faces);
  append_faces(kObjectAVertices, kObjectBFaces, kObjectAFaces, pair_faces, object_b_mesh().faces);
  // These starts equal update's formulas at zero ticks: lift 0 gives tilt 0/8.2 + 20 = 20 and
  // scale 27000 - 16·0 = 27000. The cleared last_tick makes the first update's d equal to t.
  two_objects_scene = {};
  two_objects_scene.tilt_a = 20;
  two_objects_scene.scale_a = 27000;
  two_objects_scene.scale_b = 80000;
  // Restarting the tick makes every update window count from the start of the section.
  show_state.frame_tick = 0;
  set_logo_colour(kLogoColour);
}

void scene_two_objects_draw() {
  const two_objects_scene_vars& s = two_objects_scene;
  const textured_mesh& a = object_a();
  const auto angle = static_cast<std::int32_t>(s.angle);
  copy_picture_to_window(std::span<const std::uint8_t>(slot_images[3], kPictureBytes));

  load_mesh(a.shape);
  // The modulo keeps the angle in range. Tilt 20 gives 340, and tilt 0 gives 0 rather than 360.
  rotate_object((360 - s.tilt_a) % 360, angle, 0, s.scale_a, kObjectAVertices);
  add_to_array(rotated_z, s.z_offset, kObjectAVertices);
  // A's depth goes straight into pair_z and its projection into pair_sx and pair_sy, because A
  // owns the first 436 entries. A's u and v come from its own mesh instead of envmap_u and
  // envmap_v.
  store_transform_output(rotated_x, rotated_y, pair_z, envmap_u, envmap_v, kObjectAVertices);
  project_points(rotated_x, rotated_y, pair_z, pair_sx, pair_sy, kObjectAVertices);
  append_uv(0, kObjectAVertices, pair_u, a.u, pair_v, a.v);

  const object_vertices& b = object_b;
  load_transform_input(b.x, b.y, b.z, b.nx, b.ny, b.nz, kObjectBVertices);
  rotate_object_envmap(angle, angle, angle, s.scale_b, kObjectBVertices);
  // drop is applied again here, so even an index set elsewhere never reads past entry 73.
  subtract_table_value(rotated_y, static_cast<std::int32_t>(drop(s.drop_index)), kObjectBVertices);
  offset_by_wave(rotated_y, s.phase_y, kObjectBVertices);
  offset_by_wave(rotated_x, s.phase_x, kObjectBVertices);
  // B is projected into the shared screen arrays, then copied behind A's entries at index 436.
  project_points(rotated_x, rotated_y, rotated_z, screen_x, screen_y, kObjectBVertices);
  append_vertices(kObjectAVertices, kObjectBVertices, pair_sx, screen_x, pair_sy, screen_y, pair_z, rotated_z);
  append_uv(kObjectAVertices, kObjectBVertices, pair_u, envmap_u, pair_v, envmap_v);

  // One list over all 1632 faces, so A and B are depth-sorted together by pair_z.
  build_face_list(pair_z, pair_faces, pair_face_list, pair_sx, pair_sy, kPairFaces, kPairVertices);
  draw_face_list(pair_sx, pair_sy, pair_u, pair_v, pair_faces, pair_face_list, kPairFaces);
  // Stamped after the objects, so the logo lies on top of them.
  stamp_mask(kWindowOffset, kLogoColour);
  present_renderbuf();
}

void scene_two_objects_update() {
  two_objects_scene_vars& s = two_objects_scene;
  const std::uint32_t t = read_word(show_state.frame_tick);
  // d is the ticks since the previous call. Each window adds d to its own counters. The bounds are
  // strict, so a frame landing exactly on a bound, such as 504 or 1680, advances only the windows
  // it lies inside.
  const std::uint32_t d = t - s.last_tick;
  const std::uint32_t position = read_word(show_state.music_position);
  // Truncates 1.5 × sway ticks; for example, 101 ticks gives phase 151.
  const auto sway_phase = [&] { return static_cast<std::uint32_t>(s.sway_ticks * 1.5); };
  if (t > 0 && t < 504) {  // the first fall
    s.sway_ticks += d;
    s.phase_x = sway_phase();
    // One step per 10 ticks. Since sway_ticks starts at 0, the index stays near 50 or below while
    // t < 504.
    s.drop_index = drop(s.sway_ticks / 10);
    // Keeps the level reached, so the lift below can count down from it.
    s.drop_peak = s.drop_index;
    s.bob_ticks = 0;
    s.lift_ticks = 0;
  }
  if (t > 504 && position < 51) {  // sway
    s.sway_ticks += d;
    s.phase_x = sway_phase();
  }
  if (position == 50) {  // lift
    s.lift_ticks += d;
    // Drops one step every 5 lift ticks. With a peak of 50, lift 100 gives 30. The index stops at
    // 1 once lift_ticks / 5 reaches the peak, because the test then fails.
    if (s.lift_ticks / 5 < s.drop_peak) s.drop_index = s.drop_peak - s.lift_ticks / 5;
  }
  if (t > 1330 && t < 1680) {  // second shape and second fall
    s.sway_ticks += d;
    s.bob_ticks += d;
    s.phase_x = sway_phase();
    // Kept so the bobbing window can continue the sway from this value.
    s.saved_phase_x = s.phase_x;
    // bob_ticks was zeroed during the first fall, so the second fall starts again from index 0.
    s.drop_index = drop(s.bob_ticks / 10);
    s.lift_ticks = 0;
    restore_object();
  }
  if (t > 1680 && t < 1750) {  // pause
    s.bob_ticks = 0;
    // Zeroed so the bobbing starts from saved_phase_x with no leftover ticks.
    s.sway_ticks = 0;
  }
  if (t > 1680 && t < 2240) {  // object A moves
    s.lift_ticks += d;
    // This window overlaps the pause and the bobbing. At 560 lift ticks, tilt is 560/8.2 + 20 =
    // 88, scale_a is 27000 - 8960 = 18040 and z_offset is 280.
    s.tilt_a = static_cast<std::int32_t>(s.lift_ticks / 8.2 + 20);
    s.scale_a = static_cast<std::int32_t>(27000 - 16 * s.lift_ticks);
    s.z_offset = static_cast<std::int32_t>(s.lift_ticks / 2);
  }
  if (t > 1750 && t < 2520) {  // bobbing
    s.sway_ticks += d;
    s.bob_ticks += d;
    // Unlike sway_phase, the ticks are added unscaled on top of the saved phase.
    s.phase_x = s.saved_phase_x + s.sway_ticks;
    s.phase_y = s.bob_ticks;
    s.shrink_ticks = 0;
  }
  if (t > 2520 && t < 3080) {  // shrink
    s.shrink_ticks += d;
    // At 559 shrink ticks, scale_a is 6604, scale_b is 35280 and tilt_a is 90 - 55 = 35.
    s.scale_a = static_cast<std::int32_t>(17784 - 20 * s.shrink_ticks);
    s.scale_b = static_cast<std::int32_t>(80000 - 80 * s.shrink_ticks);
    s.tilt_a = 90 - static_cast<std::int32_t>(s.shrink_ticks / 10);
    s.sway_ticks = 0;
  }
  // Advances once per call, whatever d is. Steps of 3 hit 360 exactly, so the wrap lands on 0.
  s.angle += 3;
  if (s.angle >= 360) s.angle = 0;
  s.last_tick = t;
}

}  // namespace xmshow
