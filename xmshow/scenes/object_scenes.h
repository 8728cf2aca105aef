// The object scenes: the environment-mapped object, the wobbling object and the finale object,
// each over a picture, and the block-object scene that draws the small object into DOS block 0
// (the show script does not call it).
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once
#include <array>
#include <cstdint>

namespace xmshow {

void scene_envmap_object_init();
void scene_envmap_object_draw();
void scene_envmap_object_update();
void scene_wobble_object_init();
void scene_wobble_object_draw();
void scene_wobble_object_update();
void scene_finale_object_init();
void scene_finale_object_draw();
void scene_finale_object_update();
void scene_block_object_init();
void scene_block_object_draw();

// The envmap object's path: screen offsets in x and y, two entries per frame tick (the update
// reads entry 2t, so only even entries are used), values -100 to 99, entry 0 = (49, 86). The
// path is closed: the update reads it modulo its length, so it goes round for as long as the
// section lasts.
inline constexpr int kMotionEntries = 2902;
extern const std::array<std::int32_t, kMotionEntries> envmap_path_x;
extern const std::array<std::int32_t, kMotionEntries> envmap_path_y;

struct envmap_scene_vars {
  std::int32_t screen_offset_x, screen_offset_y;  // added to every projected vertex
  std::int32_t z_offset;                          // added to rotated z
  std::uint32_t spin_ticks;                       // 0-719
  std::uint32_t angle;                            // spin_ticks / 2
  std::uint32_t last_tick;
};
struct wobble_scene_vars {
  std::int32_t screen_offset_x, screen_offset_y;
  std::int32_t z_offset;  // +1 per update call during the approach
  std::int32_t scale;     // 16.16
  std::uint32_t wobble_ticks, wobble_phase;
  std::uint32_t approach_step;  // frame_tick x 5 / 17
  std::uint32_t grow_ticks;
  std::uint32_t spin_ticks, angle, last_tick;
};
struct finale_scene_vars {
  std::int32_t z_offset;
  std::int32_t drift;  // added to rotated y, its negation to rotated x
  std::uint32_t finale_angle;
  std::uint32_t finale_spin_ticks;  // 0-1079
  std::uint32_t move_ticks;
  std::int32_t approach_z;
  std::uint32_t last_tick;
};

extern envmap_scene_vars envmap_scene;
extern wobble_scene_vars wobble_scene;
extern finale_scene_vars finale_scene;
// The block-object scene's angle: +3 per frame, 0-357.
extern std::uint32_t block_scene_angle;

// Puts the scene's variables back as at program start (reset_scene_state calls it).
void reset_object_scenes();

}  // namespace xmshow
