// The object above the rippling water that reflects it: every frame the water texture is
// restored, the object is drawn into it in its own orientation, the rippling disc is drawn with
// that texture and the object over it.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once
#include <cstdint>

#include "xmshow/scenes/water_meshes.h"

namespace xmshow {

void scene_water_init();
void scene_water_draw();
void scene_water_update();

// The ripples: row r point c is the height offset of water vertex 20 r + c. Every row gets the
// same input, so the heights depend only on the distance along an arm. Zero at program start;
// the init does not reset them.
extern std::int16_t wave_points[kWaterArms][kArmPoints];
extern std::uint32_t wave_phase;

// Moves every row's points one outward (halved on the way into points 10, 13 and 17), puts
// wave_sine_table[wave_phase mod 1024] >> shift into point 0 of every row, adds 50 to the phase.
void wave_step(std::uint32_t shift);
// model_z[20 r + c] = wave_points[r][c] + 40 for the 400 water vertices.
void wave_to_heights();
// screen_y[i] += 20 for the first 400 entries.
void shift_water_down();
// The surface routine no scene calls: wave_phase -= 30, then model_z of point c of every arm =
// the stored water z + (wave_sine_table[(wave_phase + 100 c) mod 1024] >> 11).
void ripple_heights();

struct water_scene_vars {
  std::int32_t y_offset;  // added to the object's rotated y
  std::int32_t tilt;      // the water is turned by 360 - tilt
  std::uint32_t rise_ticks, sink_ticks;
  std::uint32_t beat_armed, beat_phase;
  std::uint32_t wave_shift;  // 11 small, 10 large
  std::uint32_t spin_ticks, angle, last_tick;
};
extern water_scene_vars water_scene;

// Puts the scene's variables and the ripples back as at program start.
void reset_water();

}  // namespace xmshow
