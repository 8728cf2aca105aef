// The two objects over a picture, merged into one depth-sorted face list: a textured platform
// (object A) and an environment-mapped blob (object B) that falls in, sways, bobs, changes its
// shape and shrinks, driven by a script of frame-tick windows and music positions.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once
#include <cstdint>

#include "xmshow/render/render.h"
#include "xmshow/scenes/two_objects_meshes.h"

namespace xmshow {

void scene_two_objects_init();
void scene_two_objects_draw();
void scene_two_objects_update();

// Adds wave_sine_table[phase mod 1024] >> 10 (-64 to 63) to the first count entries.
void offset_by_wave(values array, std::uint32_t phase, std::int32_t count);

inline constexpr int kPairVertices = kObjectAVertices + kObjectBVertices;  // 836
inline constexpr int kPairFaces = kObjectAFaces + kObjectBFaces;           // 1632
inline constexpr int kPairListEntries = 3048;

// The merged arrays: entries 0-435 object A, 436-835 object B.
extern std::int16_t pair_sx[kPairVertices], pair_sy[kPairVertices], pair_z[kPairVertices],
    pair_u[kPairVertices], pair_v[kPairVertices];
extern face_record pair_faces[kPairFaces];

struct two_objects_scene_vars {
  std::uint32_t angle;  // +3 per update call
  std::int32_t tilt_a;  // A turns by 360 - tilt_a about x
  std::int32_t scale_a;
  std::int32_t z_offset;  // added to A's rotated z
  std::int32_t scale_b;
  std::uint32_t drop_index;  // into drop_table, never past 73
  std::uint32_t drop_peak;
  std::uint32_t phase_x, phase_y;
  std::uint32_t saved_phase_x;
  std::uint32_t sway_ticks, bob_ticks, lift_ticks, shrink_ticks;
  std::uint32_t last_tick;
};
extern two_objects_scene_vars two_objects_scene;

// Puts the scene's variables and merged arrays back as at program start.
void reset_two_objects();

}  // namespace xmshow
